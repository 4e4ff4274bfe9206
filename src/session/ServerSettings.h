#pragma once
#include <cstdint>
#include <string>

namespace Kestrum::Velquin {

// The server's settings for what the operator may send, as the messages that carry them
// last said: the client configuration (line and file limits), the sensitive-word check
// and the list of allowed links. The session object keeps the one value; every input and
// validator reads it from there.
struct ServerSettings {
    // The longest chat line the operator may send, in characters.
    int32_t maxMsgLength = 1400;
    // The largest file the operator may send, in MiB.
    int32_t maxFileSize = 5;
    // The sensitive-word check of outgoing lines, and its words separated by "#".
    bool sensitiveWordsOn = false;
    std::string sensitiveWords;
    // The list of links the operator may send, as the server wrote it.
    std::string allowedUrls;

    friend bool operator==(const ServerSettings&, const ServerSettings&) = default;
};

}  // namespace Kestrum::Velquin
