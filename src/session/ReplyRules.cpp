#include "session/ReplyRules.h"

#include <algorithm>
#include <array>
#include <vector>

#include "face/TRichFace.h"
#include "platform/AsciiText.h"

namespace Kestrum::Velquin {
namespace {

// Bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

bool IsHostChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// The top-level names of the chat's link pattern; a name counts when the text after a dot
// begins with one of them ("com.cn" begins with "com").
constexpr std::array<std::string_view, 17> kTopLevel = {"com", "cn",   "org",  "net",  "mobi", "co",
                                                        "so",  "gov",  "tel",  "tv",   "biz",  "cc",
                                                        "hk",  "name", "info", "asia", "me"};

// Whether a run of host characters holds a web address: a dot with at least three
// characters before it in the run, followed by a known top-level name.
bool IsAddress(std::string_view run) {
    for (size_t dot = 3; dot < run.size(); ++dot) {
        if (run[dot] != '.') continue;
        const std::string_view after = run.substr(dot + 1);
        for (std::string_view top : kTopLevel) {
            if (after.size() < top.size()) continue;
            bool same = true;
            for (size_t i = 0; i < top.size() && same; ++i) same = Platform::AsciiLower(after[i]) == top[i];
            if (same) return true;
        }
    }
    return false;
}

// An allowed entry as a host name: without scheme, leading "www." and anything after
// the host.
std::string AllowedHost(std::string_view entry) {
    std::string host = Platform::AsciiLowerCopy(Platform::TrimControls(entry));
    for (std::string_view scheme : {"http://", "https://"})
        if (host.rfind(scheme, 0) == 0) host.erase(0, scheme.size());
    if (host.rfind("www.", 0) == 0) host.erase(0, 4);
    const size_t end = host.find_first_of("/:?#");
    if (end != std::string::npos) host.erase(end);
    while (!host.empty() && (host.back() == '.' || host.back() == '-')) host.pop_back();
    return host;
}

// A character of an e-mail address's local part.
bool IsLocalPartChar(char c) {
    return IsHostChar(c) || c == '_' || c == '+' || c == '%';
}

// Whether the run of host characters at `start` is the domain of an e-mail address: it
// follows "@" and a local part. An "@" inside an address with a scheme ("http://a@b.com")
// is the address's user part, not mail: the host after it is a link.
bool IsMailDomain(std::string_view text, size_t start) {
    if (start < 2 || text[start - 1] != '@' || !IsLocalPartChar(text[start - 2])) return false;
    size_t word = start - 1;
    while (word > 0 && static_cast<unsigned char>(text[word - 1]) > 0x20) --word;
    return text.substr(word, start - 1 - word).find("//") == std::string_view::npos;
}

bool HostAllowed(const std::string& host, const std::vector<std::string>& allowed) {
    for (const std::string& entry : allowed) {
        if (host == entry) return true;
        if (host.size() > entry.size() &&
            host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
            host[host.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

}  // namespace

std::string ReplyVerdict::Message() const {
    switch (refusal) {
        case ReplyRefusal::TooLong:
            return "您输入的内容超过了长度限制。\n\n请缩减输入的内容或将当前内容分多次发送。";
        case ReplyRefusal::SensitiveWord:
            return "尊敬的客服，您输入的内容中包含有敏感词汇 (" + word + ") 请您删除后发送";
        case ReplyRefusal::IllegalLink:
            return "尊敬的客服,您输入的内容中包含有非法的链接,请您删除后发送";
        case ReplyRefusal::None:
            break;
    }
    return {};
}

std::string TrimText(std::string_view text) {
    return std::string(Platform::TrimControls(text));
}

size_t Utf16Length(std::string_view text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8Length(static_cast<unsigned char>(text[i]));
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

std::optional<std::string> FindSensitiveWord(std::string_view plain, std::string_view words) {
    size_t start = 0;
    while (start <= words.size()) {
        size_t end = words.find('#', start);
        if (end == std::string_view::npos) end = words.size();
        const std::string_view word = words.substr(start, end - start);
        if (!word.empty() && plain.find(word) != std::string_view::npos) return std::string(word);
        start = end + 1;
    }
    return std::nullopt;
}

bool CheckLinks(std::string_view plain, std::string_view allowedLinks) {
    std::vector<std::string> allowed;
    size_t start = 0;
    while (start <= allowedLinks.size()) {
        size_t end = allowedLinks.find(',', start);
        if (end == std::string_view::npos) end = allowedLinks.size();
        std::string host = AllowedHost(allowedLinks.substr(start, end - start));
        if (!host.empty()) allowed.push_back(std::move(host));
        start = end + 1;
    }
    if (allowed.empty()) return true;
    size_t i = 0;
    while (i < plain.size()) {
        if (!IsHostChar(plain[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < plain.size() && IsHostChar(plain[end])) ++end;
        std::string_view run = plain.substr(i, end - i);
        const bool mailDomain = IsMailDomain(plain, i);
        i = end;
        if (mailDomain || !IsAddress(run)) continue;
        while (!run.empty() && (run.back() == '.' || run.back() == '-')) run.remove_suffix(1);
        const std::string host = Platform::AsciiLowerCopy(run);
        if (!HostAllowed(host, allowed)) return false;
    }
    return true;
}

ReplyVerdict CheckReply(std::string_view plain, const ServerSettings& settings) {
    ReplyVerdict verdict;
    if (Utf16Length(plain) >= static_cast<size_t>(std::max(settings.maxMsgLength, 0))) {
        verdict.refusal = ReplyRefusal::TooLong;
    } else if (auto word = settings.sensitiveWordsOn
                               ? FindSensitiveWord(plain, settings.sensitiveWords)
                               : std::nullopt) {
        verdict.refusal = ReplyRefusal::SensitiveWord;
        verdict.word = std::move(*word);
    } else if (!CheckLinks(plain, settings.allowedUrls)) {
        verdict.refusal = ReplyRefusal::IllegalLink;
    }
    return verdict;
}

std::string GbkWidthPrefix(std::string_view text, size_t width) {
    size_t used = 0;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = std::min(Utf8Length(lead), text.size() - i);
        const size_t w = lead < 0x80 ? 1 : 2;
        if (used + w > width) break;
        used += w;
        i += length;
    }
    return std::string(text.substr(0, i));
}

PreparedReply PrepareReply(std::string_view codeText, const std::optional<FontAttributes>& font,
                           const TRichFace* faces) {
    PreparedReply reply;
    reply.visitorForm = TextToHtml(codeText, font, false);
    reply.displayForm = TextToHtml(codeText, font, true);
    if (faces) {
        faces->FaceCodeToHtml(reply.visitorForm, "tarvo");
        faces->FaceCodeToHtml(reply.displayForm, "tarvo");
    }
    return reply;
}

}  // namespace Kestrum::Velquin
