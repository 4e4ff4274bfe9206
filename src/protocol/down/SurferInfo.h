#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A visitor who browses the site.
class SurferInfo : public LMDownMessage {
public:
    static constexpr int32_t kType = 803;

    SurferInfo() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;   // visitor ID
    std::string vna;   // visitor name
    int32_t vtp = 0;   // visitor type; 3 when it does not convert
    int64_t etm = 0;   // time the visitor entered the site (ms since 1970)
    std::string ip;    // IP address
    std::string cou;   // country
    std::string pvc;   // province
    std::string ct;    // city
    std::string lan;   // language
    std::string ckid;  // further identifier of the visitor
    int32_t tms = 0;   // visit count; 1 when it does not convert
};

}  // namespace Kestrum::Velquin
