#pragma once
#include <map>
#include <memory>
#include <string>

namespace Kestrum::Velquin {

// The one session object: owns all live state of the logged-in console. Reached through
// GetBusinessAgent(), which is empty before it is made and after it is destroyed.
class BusinessAgent {
public:
    // Builds empty state only: no thread, no connection, no file.
    BusinessAgent();
    ~BusinessAgent();
    BusinessAgent(const BusinessAgent&) = delete;
    BusinessAgent& operator=(const BusinessAgent&) = delete;

    const std::string& GetCompanyId() const { return companyId_; }
    void SetCompanyId(std::string id) { companyId_ = std::move(id); }
    const std::string& GetOperatorId() const { return operatorId_; }
    void SetOperatorId(std::string id) { operatorId_ = std::move(id); }

    // Versions of the three cached libraries ("-1" when none is known).
    std::string faqVersion = "-1";
    std::string personFaqVersion = "-1";
    std::string cannedUrlVersion = "-1";
    // Visitors at or above this trust level count as trusted.
    int trustedLevel = 5;

private:
    std::string companyId_;
    std::string operatorId_;
};

BusinessAgent* GetBusinessAgent();
// Replaces the process's session object; the old one is destroyed first.
void SetBusinessAgent(std::unique_ptr<BusinessAgent> agent);

}  // namespace Kestrum::Velquin
