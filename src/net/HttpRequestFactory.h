#pragma once
#include <memory>

#include "net/CurlHttpRequest.h"

namespace Kestrum::Net {

// Makes the request objects of the program. Every operation makes the one implementation,
// the libcurl client; the caller owns the object. The names are those every caller uses.
// Only a channel request may go to a command address (HttpRequest::SetChannelClient).
class HttpRequestFactory {
public:
    static std::unique_ptr<CurlHttpRequest> CreateIndyHttpRequest();
    // A client of the channel's own commands.
    static std::unique_ptr<CurlHttpRequest> CreateChannelRequest();
    static std::unique_ptr<HttpRequest> CreateXMLHttpRequest();
};

}  // namespace Kestrum::Net
