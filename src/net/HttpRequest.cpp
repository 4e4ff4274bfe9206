#include "net/HttpRequest.h"

#include "net/HttpText.h"
#include "platform/AsciiText.h"

namespace Kestrum::Net {

bool HttpRequest::Request(const std::string& url, const std::string& method,
                          const std::string& /*unused*/, std::wstring& reply) {
    reply.clear();
    if (!Platform::EqualsNoCase(method, "GET")) return false;
    std::string text;
    const bool ok = Get(url, text);
    reply = WidenReply(text);
    return ok;
}

bool HttpRequest::PostEx(const std::string& url, const FormFields& fields, std::wstring& reply) {
    std::string text;
    const bool ok = Post(url, fields, text);
    reply = WidenReply(text);
    return ok;
}

}  // namespace Kestrum::Net
