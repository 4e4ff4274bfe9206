#include "util/SecretMask.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // Most names are not secret: their length or first letter tells at once.
    if (key.size() < 4 || key.size() > kLongestKey) return false;
    switch (key.front() | 0x20) {
        case 'p':
        case 'o':
        case 'n':
        case 'h':
        case 't':
        case 'v':
        case 's':
        case 'j':
            break;
        default:
            return false;
    }
    for (auto k : kSecretKeys)
        if (k.size() == key.size() && ::strncasecmp(k.data(), key.data(), k.size()) == 0)
            return true;
    return false;
}

// The "=" among the 16 bytes from `base` as a bit mask (bit k for byte base + k; bytes
// past the end count as none). A batch holds an "=" every few bytes: the bits are walked
// one block after another instead of searching again after each one.
uint32_t EqualsMask(std::string_view text, size_t base) {
#if defined(__SSE2__)
    if (base + 16 <= text.size()) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + base));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('='))));
    }
#endif
    uint32_t mask = 0;
    for (size_t k = 0; k < 16 && base + k < text.size(); ++k)
        if (text[base + k] == '=') mask |= 1u << k;
    return mask;
}

bool IsKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

namespace {

// The keys whose values are session IDs, which never hold a ";": on a cookie line the
// value ends there.
bool IsSessionKey(std::string_view key) {
    for (std::string_view k : {std::string_view("sessionID"), std::string_view("jsessionid"),
                               std::string_view("HttpSession")})
        if (k.size() == key.size() && ::strncasecmp(k.data(), key.data(), k.size()) == 0)
            return true;
    return false;
}

// Where the value that starts at `start` ends. A value in quotes ends at its closing quote
// (without one, at the end of the tag or line); a path parameter (";jsessionid=") at the
// next parameter or the query; any other value at "&", a blank, a quote or an angle
// bracket, and at a ";" that separates cookie attributes (one followed by a blank or
// ending the text, or any one after a session ID). A password may hold ";" and "?".
size_t ValueEnd(std::string_view text, size_t start, bool pathParam, bool sessionKey) {
    if (start < text.size() && (text[start] == '"' || text[start] == '\'')) {
        const size_t close = text.find(text[start], start + 1);
        if (close != std::string_view::npos) return close;
        const size_t stop = text.find_first_of("<>\r\n", start + 1);
        return stop == std::string_view::npos ? text.size() : stop;
    }
    if (pathParam) {
        const size_t end = text.find_first_of("&;? \t\r\n\"'<>", start);
        return end == std::string_view::npos ? text.size() : end;
    }
    for (size_t at = start;;) {
        const size_t end = text.find_first_of("&; \t\r\n\"'<>", at);
        if (end == std::string_view::npos) return text.size();
        if (text[end] != ';' || sessionKey || end + 1 == text.size() || text[end + 1] == ' ')
            return end;
        at = end + 1;
    }
}

// The key=value pass of MaskSecrets into `out`; false (and `out` untouched) when there is
// nothing to mask.
bool MaskKeyValuesInto(std::string_view text, std::string& out) {
    bool changed = false;
    size_t copied = 0;  // text before this is in `out`
    size_t from = 0;    // an "=" before this is passed over
    // Each "=" is looked at once, with the letters just before it: the time stays linear
    // in the text's length, however few or many "=" it holds.
    size_t base = 0;
    while (base < text.size()) {
        size_t next = base + 16;
        for (uint32_t mask = EqualsMask(text, base); mask != 0; mask &= mask - 1) {
            const size_t eq = base + static_cast<size_t>(__builtin_ctz(mask));
            if (eq < from) continue;
            // Every key ends in d, e, n or s: most names are passed over by their last letter.
            const char last = eq > 0 ? static_cast<char>(text[eq - 1] | 0x20) : '\0';
            if (last != 'd' && last != 'e' && last != 'n' && last != 's') continue;
            size_t key = eq;
            while (key > from && eq - key <= kLongestKey && IsLetter(text[key - 1])) --key;
            // A key stands at the start, or after a character that cannot be part of a name.
            const bool keyStart = key == 0 || !IsKeyCharacter(text[key - 1]);
            const std::string_view name = text.substr(key, eq - key);
            if (key == eq || !keyStart || !IsSecretKey(name)) continue;
            if (!changed) {
                out.clear();
                out.reserve(text.size());
                changed = true;
            }
            // Only the value is replaced: its quotes and whatever ends it stay.
            size_t start = eq + 1;
            const bool quoted = start < text.size() && (text[start] == '"' || text[start] == '\'');
            if (quoted) ++start;
            const size_t end =
                ValueEnd(text, eq + 1, key > 0 && text[key - 1] == ';', IsSessionKey(name));
            out.append(text.substr(copied, start - copied)).append("***");
            copied = from = std::max(end, start);
            if (from >= next) {
                next = from;
                break;
            }
        }
        base = next;
    }
    if (changed) out.append(text.substr(copied));
    return changed;
}

// The remote-assistance credentials travel as "remotoid" + their Base64 text, without "="
// (an "=" after the key is taken as part of it): the value up to "&" or a blank becomes
// "***". False (and `out` untouched) when there is nothing to mask.
constexpr std::string_view kBareSecretKey = "remotoid";

bool MaskBareSecretsInto(std::string_view text, std::string& out) {
    bool changed = false;
    size_t copied = 0;
    for (size_t at = text.find(kBareSecretKey); at != std::string_view::npos;
         at = text.find(kBareSecretKey, at + 1)) {
        if (at < copied) continue;
        if (at > 0 && IsKeyCharacter(text[at - 1])) continue;
        size_t start = at + kBareSecretKey.size();
        if (start < text.size() && text[start] == '=') ++start;
        const size_t end = std::min(text.find_first_of("& \t\r\n", start), text.size());
        if (end == start) continue;
        if (!changed) {
            out.clear();
            changed = true;
        }
        out.append(text.substr(copied, start - copied)).append("***");
        copied = end;
    }
    if (changed) out.append(text.substr(copied));
    return changed;
}

// MaskSecrets into `out`; false (and `out` untouched) when there is nothing to mask.
bool MaskSecretsInto(std::string_view text, std::string& out) {
    if (text.find(kBareSecretKey) == std::string_view::npos) return MaskKeyValuesInto(text, out);
    std::string bare;
    if (!MaskBareSecretsInto(text, bare)) return MaskKeyValuesInto(text, out);
    if (!MaskKeyValuesInto(bare, out)) out = std::move(bare);
    return true;
}

// MaskSecretElements into `out`; false (and `out` untouched) when there is nothing to mask.
bool MaskSecretElementsInto(std::string_view xml, std::string& out) {
    bool changed = false;
    size_t copied = 0;  // text before this is in `out`
    size_t i = 0;
    while (i < xml.size()) {
        const size_t open = xml.find('<', i);
        if (open == std::string_view::npos) break;
        size_t nameEnd = open + 1;
        while (nameEnd < xml.size() &&
               std::string_view(" \t\r\n/>").find(xml[nameEnd]) == std::string_view::npos)
            ++nameEnd;
        const std::string_view name = xml.substr(open + 1, nameEnd - open - 1);
        i = nameEnd;
        if (!IsSecretKey(name)) continue;
        const size_t close = xml.find('>', nameEnd);
        if (close == std::string_view::npos) break;
        i = close + 1;
        if (xml[close - 1] == '/') continue;  // "<x/>": nothing inside
        // A start tag of a secret name: its content up to its end tag (comments and child
        // elements included) is masked; without an end tag, up to the next tag. Content
        // that is one CDATA section keeps its brackets.
        size_t next = xml.find("</" + std::string(name), i);
        if (next == std::string_view::npos) next = xml.find('<', i);
        if (next == std::string_view::npos) next = xml.size();
        size_t start = i;
        size_t end = next;
        static constexpr std::string_view kCdataOpen = "<![CDATA[";
        static constexpr std::string_view kCdataClose = "]]>";
        const std::string_view content = xml.substr(i, next - i);
        if (content.size() >= kCdataOpen.size() + kCdataClose.size() &&
            content.substr(0, kCdataOpen.size()) == kCdataOpen &&
            content.substr(content.size() - kCdataClose.size()) == kCdataClose &&
            content.find(kCdataClose) == content.size() - kCdataClose.size()) {
            start += kCdataOpen.size();
            end -= kCdataClose.size();
        }
        if (!changed) {
            out.clear();
            out.reserve(xml.size());
            changed = true;
        }
        out.append(xml.substr(copied, start - copied)).append("***");
        copied = end;
        i = next;
    }
    if (changed) out.append(xml.substr(copied));
    return changed;
}

// Whether the text may hold something to mask: every key, element name and the bare key
// holds one of "pass", "session", "hashcode", "token", "vcode" and "remotoid" (letter case
// ignored), and each of these holds a pair of letters that is rare in a batch: "ss", "hc",
// "ok", "vc" or "oi". One pass looks for the pairs, 16 positions at a time; only where one
// stands is the word around it compared. False means nothing would be masked.
bool MayHoldSecret(std::string_view text) {
    // Whether `word` (lower case) stands in the text from `at` on, letter case ignored.
    auto wordAt = [text](size_t pair, size_t pairAt, std::string_view word) {
        if (pair < pairAt || pair - pairAt + word.size() > text.size()) return false;
        const char* p = text.data() + pair - pairAt;
        for (const char c : word)
            if ((*p++ | 0x20) != c) return false;
        return true;
    };
    // The words a pair at `pair` may belong to, by the pair's first letter.
    auto holdsWord = [text, &wordAt](size_t pair) {
        switch (text[pair] | 0x20) {
            case 's':
                return wordAt(pair, 2, "pass") || wordAt(pair, 2, "session");
            case 'h':
                return wordAt(pair, 3, "hashcode");
            case 'v':
                return wordAt(pair, 0, "vcode");
            default:  // 'o'
                return wordAt(pair, 1, "token") || wordAt(pair, 5, "remotoid");
        }
    };
    // Letters compared in lower case: `| 0x20` turns no other byte into one of these.
    auto pairAt = [text](size_t i) {
        const char a = static_cast<char>(text[i] | 0x20), b = static_cast<char>(text[i + 1] | 0x20);
        return (a == 's' && b == 's') || (b == 'c' && (a == 'h' || a == 'v')) ||
               (a == 'o' && (b == 'k' || b == 'i'));
    };
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lower = _mm_set1_epi8(0x20);
    auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    for (; i + 17 <= text.size(); i += 16) {
        const auto* at = reinterpret_cast<const __m128i*>(text.data() + i);
        const __m128i a = _mm_or_si128(_mm_loadu_si128(at), lower);
        const __m128i b = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1)), lower);
        const __m128i pairs = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(eq(a, 's'), eq(b, 's')),
                         _mm_and_si128(eq(b, 'c'), _mm_or_si128(eq(a, 'h'), eq(a, 'v')))),
            _mm_and_si128(eq(a, 'o'), _mm_or_si128(eq(b, 'k'), eq(b, 'i'))));
        for (uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(pairs)); mask != 0;
             mask &= mask - 1)
            if (holdsWord(i + static_cast<size_t>(__builtin_ctz(mask)))) return true;
    }
#endif
    for (; i + 1 < text.size(); ++i)
        if (pairAt(i) && holdsWord(i)) return true;
    return false;
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
    std::string out;
    if (!MaskSecretsInto(text, out)) return std::string(text);
    return out;
}

std::string MaskSecretElements(std::string_view xml) {
    std::string out;
    if (!MaskSecretElementsInto(xml, out)) return std::string(xml);
    return out;
}

std::string MaskReply(std::string_view reply) {
    return std::string(MaskedText(reply).Text());
}

MaskedText::MaskedText(std::string_view reply) : source_(reply) {
    if (!MayHoldSecret(reply)) return;
    std::string elements;
    const bool inElements = MaskSecretElementsInto(reply, elements);
    const std::string_view first = inElements ? std::string_view(elements) : reply;
    std::string both;
    if (MaskSecretsInto(first, both))
        masked_ = std::move(both);
    else if (inElements)
        masked_ = std::move(elements);
}

}  // namespace Kestrum::Velquin
