#pragma once
#include <string>
#include <vector>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The server list (the answer to command 342): one base URL per child of the message
// element. An empty child stands for the configured server and ends the list. It has no
// type code of its own and is parsed with Restore.
class AvailableServerUrls : public LMDownMessage {
public:
    AvailableServerUrls() = default;
    void ContinueRestore(const DownElement& node) override;

    std::vector<std::string> urls;  // in the server's order
};

}  // namespace Kestrum::Velquin
