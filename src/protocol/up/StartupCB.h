#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Starts co-browsing a page with a visitor. After a successful request the sending thread
// stores the co-browse ID the server returned (the page address is built from it where the
// page is shown).
class StartupCB : public LMUpMessage {
public:
    static constexpr int32_t kCode = 550;

    StartupCB(std::string visitorID, std::string url);

    std::string GetUrl() const override;

    // Whether a server's reply can be a co-browse ID: 1 to 128 letters, digits, "_" or "-".
    static bool IsValidCBId(std::string_view id);

    const std::string& GetVisitorID() const { return visitorID_; }
    // The page to co-browse.
    const std::string& GetCBUrl() const { return url_; }
    // The co-browse ID of a started session (only letters, digits, "_" and "-"); empty
    // before the answer or when the start failed.
    const std::string& GetCBId() const { return cbId_; }
    void SetCBId(std::string id) { cbId_ = std::move(id); }

private:
    std::string visitorID_;
    std::string url_;
    std::string cbId_;
};

}  // namespace Kestrum::Velquin
