#include "util/UrlPolicy.h"

#include <algorithm>
#include <string>

#include "platform/AsciiText.h"

namespace Kestrum::Util {
namespace {

// The path of `url` as written: what follows the scheme and the authority, up to the query
// or the fragment. A text without a scheme counts as a path. Clients and servers also take
// "\" for "/", so it ends the authority as well.
std::string_view PathOf(std::string_view url) {
    std::string_view rest = url;
    const size_t colon = rest.find(':');
    if (colon != std::string_view::npos && colon > 0 && colon < rest.find_first_of("/\\?#"))
        rest.remove_prefix(colon + 1);
    if (rest.size() >= 2 && (rest[0] == '/' || rest[0] == '\\') &&
        (rest[1] == '/' || rest[1] == '\\')) {
        rest.remove_prefix(2);
        rest.remove_prefix(std::min(rest.find_first_of("/\\?#"), rest.size()));
    }
    return rest.substr(0, rest.find_first_of("?#"));
}

// `text` with each "%" and two hexadecimal digits turned into its byte; any other "%"
// stays.
std::string DecodeOnce(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int hi = i + 2 < text.size() ? Platform::HexValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? Platform::HexValue(text[i + 2]) : -1;
        if (text[i] == '%' && hi >= 0 && lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The names of the chat servers' command addresses, in lower case.
constexpr std::string_view kCommandNames[] = {"operatorserver", "operatormanagerserver",
                                              "cbserver"};

}  // namespace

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

bool IsCommandAddress(std::string_view url) {
    // Decoded until nothing changes: a server, a proxy or a filter in front of it may
    // decode once more than the one before.
    std::string path(PathOf(url));
    for (int round = 0; round < 16; ++round) {
        std::string decoded = DecodeOnce(path);
        if (decoded == path) break;
        path = std::move(decoded);
    }
    for (char& c : path) c = c == '\\' ? '/' : Platform::AsciiLower(c);
    // A step names the command by its whole name; what follows a ";" in a step is a
    // parameter the server drops before it maps the path.
    std::string_view steps(path);
    while (!steps.empty()) {
        const size_t slash = steps.find('/');
        std::string_view step = steps.substr(0, slash);
        step = step.substr(0, step.find(';'));
        for (std::string_view command : kCommandNames)
            if (step == command) return true;
        if (slash == std::string_view::npos) break;
        steps.remove_prefix(slash + 1);
    }
    return false;
}

bool IsPlainFilePath(std::string_view url) {
    if (!IsWebAddress(url)) return false;
    const std::string path = DecodeOnce(PathOf(url));
    if (path.size() < 2 || path.front() != '/') return false;
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == ';' || c == '%' || byte < 0x20 || byte == 0x7F) return false;
    }
    std::string_view steps(path);
    steps.remove_prefix(1);
    while (true) {
        const size_t slash = steps.find('/');
        const std::string_view step = steps.substr(0, slash);
        if (step.empty() || step == "." || step == "..") return false;
        if (slash == std::string_view::npos) return true;
        steps.remove_prefix(slash + 1);
    }
}

bool MayFetchPicture(std::string_view url) {
    return IsWebAddress(url) && !IsCommandAddress(url);
}

}  // namespace Kestrum::Util
