#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Puts a question to the company's knowledge base (a GET without "&tm="). The sending
// thread stores the trimmed reply body, the answer document, as the answer text.
class GetFAQLoreXML : public LMUpMessage {
public:
    static constexpr int32_t kCode = 362;

    GetFAQLoreXML(std::string operatorID, std::string sessionID, std::string operatorName,
                  std::string question, std::string companyID);

    // "/OperatorServer?cmd=362&companyId=..&sessionID=..&operatorId=..&operatorName=..
    // &question=..": IDs as they are, name and question UrlEncodeUtf8.
    std::string GetUrl() const override;

    const std::string& GetOperatorID() const { return operatorID_; }
    const std::string& GetSessionID() const { return sessionID_; }
    const std::string& GetOperatorName() const { return operatorName_; }
    const std::string& GetQuestion() const { return question_; }
    const std::string& GetCompanyID() const { return companyID_; }

    const std::string& GetAnswerText() const { return answerText_; }
    void SetAnswerText(std::string text) { answerText_ = std::move(text); }

private:
    std::string operatorID_;
    std::string sessionID_;
    std::string operatorName_;
    std::string question_;
    std::string companyID_;
    std::string answerText_;
};

}  // namespace Kestrum::Velquin
