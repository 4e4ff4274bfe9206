#include "session/PushLinkRule.h"

#include "session/ReplyRules.h"

namespace Kestrum::Velquin {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

PushLinkVerdict CheckPushLink(std::string_view link, std::string_view allowedLinks) {
    static constexpr std::string_view kSchemes[] = {"http://", "https://", "ftp://", "mailto:"};
    bool known = false;
    for (std::string_view scheme : kSchemes)
        if (StartsWithNoCase(link, scheme) && link.size() > scheme.size()) known = true;
    for (unsigned char c : link)
        if (c <= 0x20 || c == 0x7F) known = false;
    if (!known) return PushLinkVerdict::NoScheme;
    if (!CheckLinks(link, allowedLinks)) return PushLinkVerdict::NotAllowed;
    return PushLinkVerdict::Ok;
}

}  // namespace Kestrum::Velquin
