#include "util/SecretMask.h"

#include <strings.h>

#include <array>

namespace Kestrum::Velquin {
namespace {

constexpr std::array<std::string_view, 10> kSecretKeys = {
    "password", "oldPassword", "newPassword", "hashcode",    "token",
    "vcode",    "pass",        "sessionID",   "HttpSession", "jsessionid"};

constexpr size_t kLongestKey = [] {
    size_t longest = 0;
    for (auto k : kSecretKeys) longest = k.size() > longest ? k.size() : longest;
    return longest;
}();

// The keys hold letters only, so a key never runs past one of the characters that end it.
bool IsSecretKey(std::string_view key) {
    for (auto k : kSecretKeys)
        if (k.size() == key.size() && ::strncasecmp(k.data(), key.data(), k.size()) == 0)
            return true;
    return false;
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // A key starts at the beginning, or after one of ? & ; : or a blank.
        bool keyStart = i == 0 || text[i - 1] == '?' || text[i - 1] == '&' || text[i - 1] == ';' ||
                        text[i - 1] == ':' || text[i - 1] == ' ';
        if (keyStart) {
            // The "=" is looked for only as far as the longest key reaches: looking further
            // at every key start made long texts without "=" (a whole reply) take time
            // growing with the square of their length.
            const std::string_view window = text.substr(i, kLongestKey + 1);
            const size_t found = window.find('=');
            const size_t eq = found == std::string_view::npos ? found : i + found;
            if (eq != std::string_view::npos && IsSecretKey(text.substr(i, eq - i))) {
                out.append(text.substr(i, eq - i + 1)).append("***");
                // A path parameter (";jsessionid=") ends at the query; a query value
                // may itself hold a raw "?".
                bool pathParam = i > 0 && text[i - 1] == ';';
                size_t end = text.find_first_of(pathParam ? "&; \r\n?" : "&; \r\n", eq + 1);
                i = end == std::string_view::npos ? text.size() : end;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::string MaskSecretElements(std::string_view xml) {
    std::string out;
    out.reserve(xml.size());
    size_t i = 0;
    while (i < xml.size()) {
        const size_t open = xml.find('<', i);
        if (open == std::string_view::npos) break;
        size_t nameEnd = open + 1;
        while (nameEnd < xml.size() &&
               std::string_view(" \t\r\n/>").find(xml[nameEnd]) == std::string_view::npos)
            ++nameEnd;
        const size_t close = xml.find('>', open);
        if (close == std::string_view::npos) break;
        out.append(xml.substr(i, close + 1 - i));
        i = close + 1;
        // A start tag (not "<x/>") of a secret name: its text up to the next tag is masked.
        if (IsSecretKey(xml.substr(open + 1, nameEnd - open - 1)) && xml[close - 1] != '/') {
            const size_t next = xml.find('<', i);
            out.append("***");
            i = next == std::string_view::npos ? xml.size() : next;
        }
    }
    out.append(xml.substr(i));
    return out;
}

}  // namespace Kestrum::Velquin
