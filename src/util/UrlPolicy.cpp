#include "util/UrlPolicy.h"

#include "platform/AsciiText.h"

namespace Kestrum::Util {

bool IsSecureAddress(std::string_view url) {
    return Platform::StartsWithNoCase(url, "https://");
}

bool IsWebAddress(std::string_view url) {
    std::string_view rest;
    if (IsSecureAddress(url))
        rest = url.substr(8);
    else if (Platform::StartsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    // The host stands between the user part ("user@") and the port (":80") of the
    // authority, which ends at the path, the query or the fragment.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.empty() || authority.front() == ':') return false;
    if (authority.front() != '[') return true;
    const size_t close = authority.find(']');  // an IPv6 literal
    return close != std::string_view::npos && close > 1;
}

bool MayFollow(std::string_view from, std::string_view to) {
    return IsWebAddress(to) && (!IsSecureAddress(from) || IsSecureAddress(to));
}

}  // namespace Kestrum::Util
