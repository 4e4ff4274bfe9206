#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A page that a visitor opened.
class TracingInfo : public LMDownMessage {
public:
    static constexpr int32_t kType = 817;

    TracingInfo() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;  // visitor ID
    int32_t act = 0;  // what the visitor did; 0 opened a page
    std::string url;  // page URL
    std::string na;   // page title
    std::string ser;  // search engine
    std::string key;  // search keyword
    std::string ref;  // referring source
    std::string cn;   // further text of the page visit
};

}  // namespace Kestrum::Velquin
