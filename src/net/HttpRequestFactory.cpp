#include "net/HttpRequestFactory.h"

namespace Kestrum::Net {

std::unique_ptr<CurlHttpRequest> HttpRequestFactory::CreateIndyHttpRequest() {
    return std::make_unique<CurlHttpRequest>();
}

std::unique_ptr<CurlHttpRequest> HttpRequestFactory::CreateChannelRequest() {
    auto request = std::make_unique<CurlHttpRequest>();
    request->SetChannelClient(true);
    return request;
}

std::unique_ptr<HttpRequest> HttpRequestFactory::CreateXMLHttpRequest() {
    return std::make_unique<CurlHttpRequest>();
}

}  // namespace Kestrum::Net
