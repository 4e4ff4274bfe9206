#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The company's client settings.
class ConfigMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 829;

    ConfigMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    int32_t maxSendMsgLength = 0;     // longest chat line the operator may send, in characters
    int32_t operatorSessionTime = 0;  // operator session time
    int32_t maxSendFileLength = 0;    // largest file the operator may send, in MiB
    std::string furl;                 // kept for the session
    std::string dfurl;                // base address for downloading a shared file
    std::string pchelpurl;            // kept for the session
    int32_t ability = 0;              // kept for the session; 3 when it does not convert
    std::string oqsurl;               // address whose query carries the company ID as companyid
    std::string platformType;         // platform type
};

}  // namespace Kestrum::Velquin
