#pragma once
#include <memory>

#include "net/CurlHttpRequest.h"

namespace Kestrum::Net {

// Makes the request objects of the program. Both operations make the one implementation,
// the libcurl client; the caller owns the object. The names are those every caller uses.
class HttpRequestFactory {
public:
    static std::unique_ptr<CurlHttpRequest> CreateIndyHttpRequest();
    static std::unique_ptr<HttpRequest> CreateXMLHttpRequest();
};

}  // namespace Kestrum::Net
