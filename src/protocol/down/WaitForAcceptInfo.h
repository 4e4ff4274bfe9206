#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A visitor who asks for a chat and waits to be accepted.
class WaitForAcceptInfo : public LMDownMessage {
public:
    static constexpr int32_t kType = 801;

    WaitForAcceptInfo() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;   // visitor ID
    int32_t vtp = 0;   // visitor type; 3 when it does not convert
    std::string vna;   // visitor name
    int64_t etm = 0;   // time the visitor entered the site (ms since 1970)
    int64_t wtm = 0;   // second time stamp of the waiting visitor (ms since 1970)
    std::string ip;    // IP address
    std::string cou;   // country
    std::string pvc;   // province
    std::string ct;    // city
    std::string lan;   // language
    std::string ckid;  // further identifier of the visitor
    int32_t tms = 0;   // visit count; 1 when it does not convert
};

}  // namespace Kestrum::Velquin
