#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Starts co-browsing a page with a visitor. After a successful request the sending thread
// replaces the url with the address of the co-browse page.
class StartupCB : public LMUpMessage {
public:
    static constexpr int32_t kCode = 550;

    StartupCB(std::string visitorID, std::string url);

    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    // The page to co-browse; after a successful start, the co-browse page's address.
    const std::string& GetCBUrl() const { return url_; }
    void SetCBUrl(std::string url) { url_ = std::move(url); }

private:
    std::string visitorID_;
    std::string url_;
};

}  // namespace Kestrum::Velquin
