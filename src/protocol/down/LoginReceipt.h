#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"
#include "protocol/down/PermissionFlags.h"

namespace Kestrum::Velquin {

// The receipt of a login: the answer to the login request, also a message of the batch.
// Numbers start at 0 and texts empty, so a receipt whose parse failed reads as refused.
class LoginReceipt : public LMDownMessage {
public:
    static constexpr int32_t kType = 808;

    LoginReceipt() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    int32_t rtp = 0;              // result: 0 refused, 1 accepted, 2 redirected, 3 server list
    int32_t ptp = 0;              // operator type (5 an administrator)
    int32_t sta = 0;              // status after the login (4 hidden)
    std::string rm;               // result text
    std::string oid;              // the operator's ID on the server
    std::string impt;             // address of the verification picture
    bool old = false;             // this console's version is out of date
    std::string server;           // server address(es), trimmed; the built-in URL when blank
    PermissionFlags permissions;  // from the `plg` list
    std::string text;             // the message that comes with the result
};

}  // namespace Kestrum::Velquin
