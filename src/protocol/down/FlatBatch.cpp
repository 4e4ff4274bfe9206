#include "protocol/down/FlatBatch.h"

#include <array>
#include <cstring>
#include <optional>

#include "platform/AsciiText.h"
#include "platform/Gbk.h"
#include "protocol/down/MessageStamp.h"
#include "protocol/down/ServerXml.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestrum::Velquin {
namespace {

enum : uint8_t {
    kSpace = 1,      // white space between markup: blank, tab, line feed, carriage return
    kNameStart = 2,  // first character of a name (ASCII only; others go to the full parser)
    kName = 4,       // further character of a name
    kTextStop = 8,   // ends a run of plain text bytes
    kValueStop = 16  // ends a run of plain attribute value bytes
};

constexpr auto kClass = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = kTextStop | kValueStop;
    for (int c : {' ', '\t', '\n', '\r'}) table[c] |= kSpace;
    table['\t'] &= static_cast<uint8_t>(~kTextStop);
    table['\n'] &= static_cast<uint8_t>(~kTextStop);
    for (int c = 'a'; c <= 'z'; ++c) table[c] = kNameStart | kName;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = kNameStart | kName;
    table['_'] = table[':'] = kNameStart | kName;
    for (int c = '0'; c <= '9'; ++c) table[c] = kName;
    table['-'] = table['.'] = kName;
    table['<'] = kTextStop | kValueStop;
    table['&'] = kTextStop | kValueStop;
    table['>'] = kTextStop;
    table['"'] = table['\''] = kValueStop;
    return table;
}();

inline bool Is(char c, uint8_t mask) {
    return (kClass[static_cast<unsigned char>(c)] & mask) != 0;
}

inline void SkipSpace(const char*& p) {
    while (Is(*p, kSpace)) ++p;
}

#if defined(__SSE2__)
// The bytes of a 16-byte block that are control characters (below 0x20, compared unsigned).
inline __m128i ControlBytes(__m128i block) {
    return _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
}

inline __m128i BytesEqual(__m128i block, char c) {
    return _mm_cmpeq_epi8(block, _mm_set1_epi8(c));
}
#endif

// Skips the bytes up to the first one of class `stopClass`, 16 at a time while the text
// lasts (`Stops` gives the stop bytes of a 16-byte block), then byte by byte; the text ends
// with a NUL, which stops every class.
#if defined(__SSE2__)
template <uint8_t stopClass, class Stops>
inline const char* SkipTo(const char* p, const char* end, Stops stops) {
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int mask = _mm_movemask_epi8(stops(block))) return p + __builtin_ctz(mask);
        p += 16;
    }
    while (!Is(*p, stopClass)) ++p;
    return p;
}
#else
template <uint8_t stopClass, class Stops>
inline const char* SkipTo(const char* p, const char*, Stops) {
    while (!Is(*p, stopClass)) ++p;
    return p;
}
#endif

// Skips plain attribute value bytes: stops at the first quote, "&", "<" or control
// character.
inline const char* SkipValueBytes(const char* p, const char* end) {
    return SkipTo<kValueStop>(p, end, [](auto block) {
#if defined(__SSE2__)
        return _mm_or_si128(
            _mm_or_si128(ControlBytes(block), BytesEqual(block, '"')),
            _mm_or_si128(_mm_or_si128(BytesEqual(block, '\''), BytesEqual(block, '&')),
                         BytesEqual(block, '<')));
#else
        return block;
#endif
    });
}

// Skips plain text bytes: stops at the first "<", "&", ">" or control character other
// than tab and line feed.
inline const char* SkipTextBytes(const char* p, const char* end) {
    return SkipTo<kTextStop>(p, end, [](auto block) {
#if defined(__SSE2__)
        const __m128i controls = _mm_andnot_si128(
            _mm_or_si128(BytesEqual(block, '\t'), BytesEqual(block, '\n')), ControlBytes(block));
        return _mm_or_si128(_mm_or_si128(controls, BytesEqual(block, '<')),
                            _mm_or_si128(BytesEqual(block, '&'), BytesEqual(block, '>')));
#else
        return block;
#endif
    });
}

bool AllSpace(const char* from, const char* to) {
    for (; from != to; ++from)
        if (!Is(*from, kSpace)) return false;
    return true;
}

// True when `p` starts with `word`; stops at the first difference, so it never reads past
// the terminating NUL of the text.
bool StartsWith(const char* p, std::string_view word) {
    for (char c : word)
        if (*p++ != c) return false;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The reference at `p` (its "&"): its length and the code point it stands for; length 0
// for anything but the five predefined entities and a decimal ("&#65;") or lower-case
// hexadecimal ("&#x41;") character reference to a character other than NUL or a
// surrogate. The parser resolves exactly these the same way; it resolves some other forms
// too (and leaves others as text), which the fast reader leaves to it.
size_t ReadReference(const char* p, uint32_t& codePoint) {
    const char* q = p + 1;
    if (*q == '#') {
        ++q;
        uint32_t value = 0;
        int digits = 0;
        if (*q == 'x') {
            ++q;
            for (int h; (h = HexValue(*q)) >= 0; ++q) {
                if (++digits > 6) return 0;
                value = value * 16 + static_cast<uint32_t>(h);
            }
        } else {
            for (; *q >= '0' && *q <= '9'; ++q) {
                if (++digits > 7) return 0;
                value = value * 10 + static_cast<uint32_t>(*q - '0');
            }
        }
        if (digits == 0 || *q != ';') return 0;
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
        codePoint = value;
        return static_cast<size_t>(q + 1 - p);
    }
    struct Named {
        std::string_view name;
        char c;
    };
    static constexpr Named kNamed[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const Named& n : kNamed) {
        if (StartsWith(q, n.name)) {
            codePoint = static_cast<unsigned char>(n.c);
            return n.name.size() + 1;
        }
    }
    return 0;
}

// Resolves the references of text the reader accepted. In attribute values, tabs and line
// feeds become blanks, as the parser normalises them.
void AppendDecoded(std::string_view raw, std::string& out, bool attribute) {
    const char* p = raw.data();
    const char* const end = p + raw.size();
    while (p != end) {
        const char* run = p;
        while (p != end && *p != '&' && *p != '\r' && !(attribute && (*p == '\t' || *p == '\n')))
            ++p;
        out.append(run, static_cast<size_t>(p - run));
        if (p == end) break;
        if (*p == '\r') {
            // Only in text (values with one are left to the parser): a line feed.
            out += '\n';
            p += (p + 1 != end && p[1] == '\n') ? 2 : 1;
            continue;
        }
        if (*p == '&') {
            uint32_t cp = 0;
            const size_t length = ReadReference(p, cp);
            Platform::AppendUtf8(out, cp);
            p += length;
        } else {
            out += ' ';
            ++p;
        }
    }
}

void AppendCharacterReference(unsigned char c, std::string& out) {
    const char reference[] = {'&', '#', static_cast<char>('0' + c / 10),
                              static_cast<char>('0' + c % 10), ';'};
    out.append(reference, sizeof reference);
}

// Text as the serialiser writes it: "&" and "<" as entities; in element text also ">",
// and the control characters other than tab, line feed and carriage return as two-digit
// character references; in attribute values (double-quoted) also the quote, and every
// control character as a reference.
void AppendSerialised(std::string_view text, std::string& out, bool attribute) {
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool escaped =
            c == '&' || c == '<' ||
            (attribute ? c == '"' || c < 0x20
                       : c == '>' || (c < 0x20 && c != '\t' && c != '\n' && c != '\r'));
        if (!escaped) continue;
        out.append(text.data() + run, i - run);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                AppendCharacterReference(c, out);
        }
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

// The first "&", ">" or carriage return in [p, end), or `end`.
const char* FindReferenceOrGreater(const char* p, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(BytesEqual(block, '&'), BytesEqual(block, '>')), BytesEqual(block, '\r'));
        if (const int mask = _mm_movemask_epi8(stops)) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p != end && *p != '&' && *p != '>' && *p != '\r') ++p;
    return p;
}

// A text run as the serialiser writes it: references resolved and the result escaped, in
// one pass ("&amp;" stays "&amp;", "&#38;" becomes "&amp;", "&quot;" becomes a quote, CR LF
// a line feed).
void AppendTextXml(std::string_view raw, std::string& out) {
    const char* p = raw.data();
    const char* const end = p + raw.size();
    while (p != end) {
        const char* run = p;
        p = FindReferenceOrGreater(p, end);
        out.append(run, static_cast<size_t>(p - run));
        if (p == end) break;
        if (*p == '>') {
            out += "&gt;";
            ++p;
            continue;
        }
        if (*p == '\r') {
            out += '\n';  // CR LF or a lone CR, as the parser reads it
            p += (p + 1 != end && p[1] == '\n') ? 2 : 1;
            continue;
        }
        uint32_t cp = 0;
        p += ReadReference(p, cp);
        if (cp == '&')
            out += "&amp;";
        else if (cp == '<')
            out += "&lt;";
        else if (cp == '>')
            out += "&gt;";
        else if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r')
            AppendCharacterReference(static_cast<unsigned char>(cp), out);
        else
            Platform::AppendUtf8(out, cp);
    }
}

}  // namespace

struct FlatBatch::StartTag {
    std::string_view name;
    std::string_view tp;  // the first `tp` and `tm` values, when it has them
    std::string_view tm;
    bool selfClosing = false;
    bool canonical = false;  // child elements: written as the serialiser writes it
};

void FlatBatch::AppendEscapedText(std::string_view text, std::string& out) {
    AppendSerialised(text, out, false);
}

std::string_view FlatBatch::KeepDecoded(std::string_view raw) {
    std::string& kept =
        decodedUsed_ < decoded_.size() ? decoded_[decodedUsed_] : decoded_.emplace_back();
    ++decodedUsed_;
    kept.clear();
    kept.reserve(raw.size());
    AppendDecoded(raw, kept, true);
    return kept;
}

// Reads a start tag at `p` (its "<") up to and including its ">" or "/>". The attributes of
// message elements are kept; those of the root and of child elements are only checked, and
// for them the tag tells whether the serialiser would write it back byte for byte (single
// blanks before attributes, no blanks around "=" or before the end, double quotes, no tab
// or line feed in a value, only "&amp;", "&lt;" and "&quot;" as references).
template <bool kMessage>
bool FlatBatch::ReadStartTag(const char*& cursor, StartTag& tag) {
    // Scanned through a local pointer: a pointer written back on every byte is slow.
    const char* p = cursor;
    ++p;
    if (!Is(*p, kNameStart)) return false;
    const char* name = p;
    while (Is(*p, kName)) ++p;
    tag.name = std::string_view(name, static_cast<size_t>(p - name));
    bool canonical = true;
    for (;;) {
        const char* beforeSpace = p;
        // The server's form, one blank before each attribute, without the loop.
        if (*p == ' ' && Is(p[1], kNameStart))
            ++p;
        else
            SkipSpace(p);
        if (!kMessage && p != beforeSpace && (p != beforeSpace + 1 || *beforeSpace != ' '))
            canonical = false;
        if (*p == '>' || *p == '/') {
            if (*p == '/' && p[1] != '>') return false;
            tag.selfClosing = *p == '/';
            p += tag.selfClosing ? 2 : 1;
            tag.canonical = canonical && p - (tag.selfClosing ? 2 : 1) == beforeSpace;
            cursor = p;
            return true;
        }
        if (p == beforeSpace || !Is(*p, kNameStart)) return false;
        const char* attributeName = p;
        while (Is(*p, kName)) ++p;
        const std::string_view attribute(attributeName, static_cast<size_t>(p - attributeName));
        const char* beforeEquals = p;
        if (*p == '=' && (p[1] == '"' || p[1] == '\'')) {
            ++p;  // the server's form: name="value"
        } else {
            SkipSpace(p);
            if (*p != '=') return false;
            ++p;
            SkipSpace(p);
        }
        const char quote = *p;
        if (quote != '"' && quote != '\'') return false;
        if (!kMessage && (p != beforeEquals + 1 || quote != '"')) canonical = false;
        const char* value = ++p;
        bool decode = false;
        for (;;) {
            p = SkipValueBytes(p, end_);
            const char c = *p;
            if (c == quote) break;
            if (c == '"' || c == '\'') {
                ++p;
            } else if (c == '&') {
                uint32_t cp = 0;
                const size_t length = ReadReference(p, cp);
                if (length == 0) return false;
                // Only the named forms are written back as they stand ("&#38;" has the
                // length of "&amp;", "&#x22;" that of "&quot;").
                if (!kMessage && (p[1] == '#' || !(cp == '&' || cp == '<' || cp == '"')))
                    canonical = false;
                p += length;
                decode = true;
            } else if (c == '\t' || c == '\n') {
                ++p;
                decode = true;
                canonical = false;
            } else {
                return false;  // "<", a carriage return, a control character, NUL or the end
            }
        }
        const std::string_view raw(value, static_cast<size_t>(p - value));
        ++p;
        if (kMessage) {
            // Made in place from its parts: a pair built first and then copied stalls on the
            // copy.
            const std::string_view kept = decode ? KeepDecoded(raw) : raw;
            attributes_.emplace_back(attribute.data(), attribute.size(), kept.data(), kept.size());
            // A kept value never has a null data pointer, so null means "not seen yet".
            if (attribute.size() == 2 && attribute[0] == 't') {
                if (attribute[1] == 'p' && tag.tp.data() == nullptr) tag.tp = kept;
                if (attribute[1] == 'm' && tag.tm.data() == nullptr) tag.tm = kept;
            }
        } else if (attribute == "tp" || attribute == "tm") {
            // The first of each, with references resolved, as the parser's tree gives them:
            // the root's decide whether it is a bare message.
            std::string_view& kept = attribute[1] == 'p' ? tag.tp : tag.tm;
            if (kept.data() == nullptr) kept = decode ? KeepDecoded(raw) : raw;
        }
    }
}

namespace {

// Reads the end tag at `p` (its "</") of the element named `name`. `canonical` is cleared
// when it has blanks before its ">".
bool ReadEndTag(const char*& cursor, std::string_view name, bool& canonical) {
    // Scanned through a local pointer: a pointer written back on every byte is slow.
    const char* p = cursor;
    p += 2;
    if (!StartsWith(p, name)) return false;
    p += name.size();
    if (Is(*p, kName)) return false;
    if (*p != '>') canonical = false;
    SkipSpace(p);
    if (*p != '>') return false;
    ++p;
    cursor = p;
    return true;
}

// Skips a run of text up to the next "<". False when it holds what the reader leaves to
// the parser. `carriageReturn` is set when the run holds a carriage return.
// `plain` is cleared when the serialiser would write the text differently: a ">" (which it
// escapes) or a reference other than "&amp;", "&lt;" and "&gt;".
bool SkipText(const char*& cursor, const char* end, bool& carriageReturn, bool& plain) {
    // Scanned through a local pointer: a pointer written back on every byte is slow.
    const char* p = cursor;
    for (;;) {
        p = SkipTextBytes(p, end);
        switch (*p) {
            case '<':
                cursor = p;
                return true;
            case '>':
                plain = false;
                ++p;
                break;
            case '\r':
                carriageReturn = true;
                ++p;
                break;
            case '&': {
                uint32_t cp = 0;
                const size_t length = ReadReference(p, cp);
                if (length == 0) return false;
                if (p[1] == '#' || !(cp == '&' || cp == '<' || cp == '>')) plain = false;
                p += length;
                break;
            }
            default:
                return false;  // a control character, NUL or the end of the text
        }
    }
}

}  // namespace

// Reads the content of a message element and its end tag; `p` stands after the start tag.
// The content is marked canonical when the serialiser would write it back byte for byte:
// no white space between tags (the parser drops it), tags as written by the serialiser, no
// element written with a start and an end tag but without content (it becomes "<x/>"), and
// text that needs no other escaping.
bool FlatBatch::ReadContent(const char*& p, FlatElement& element) {
    // The names of the open elements; plain pairs, so that nothing is set up per message.
    struct Open {
        const char* name;
        size_t size;
    };
    Open open[kMaxDepth];
    int depth = 0;
    open[0] = {element.name.data(), element.name.size()};
    bool markup = false;
    bool text = false;
    bool canonical = true;
    bool justOpened = false;  // the last token was a start tag with content to come
    int topNodes = 0;         // child nodes of the element itself (elements and text runs)
    bool topText = false;
    const char* const content = p;
    for (;;) {
        const char* run = p;
        bool carriageReturn = false;
        if (!SkipText(p, end_, carriageReturn, canonical)) return false;
        if (p != run) {
            if (AllSpace(run, p)) {
                canonical = false;
            } else {
                // The parser reads CR LF and a lone CR in text as a line feed.
                if (carriageReturn) canonical = false;
                text = true;
                justOpened = false;
                if (depth == 0) {
                    ++topNodes;
                    topText = true;
                }
            }
        }
        if (p[1] == '/') {
            if (justOpened) canonical = false;
            justOpened = false;
            const char* endTag = p;
            const Open& name = open[depth];
            if (!ReadEndTag(p, std::string_view(name.name, name.size), canonical)) return false;
            if (depth == 0) {
                element.content = std::string_view(content, static_cast<size_t>(endTag - content));
                break;
            }
            --depth;
            continue;
        }
        if (depth + 1 >= kMaxDepth) return false;
        StartTag child;
        if (!ReadStartTag<false>(p, child)) return false;
        if (depth == 0) ++topNodes;
        markup = true;
        canonical = canonical && child.canonical;
        justOpened = !child.selfClosing;
        if (!child.selfClosing) open[++depth] = {child.name.data(), child.name.size()};
    }
    element.kind = markup ? FlatElement::Content::kMarkup
                          : (text ? FlatElement::Content::kText : FlatElement::Content::kNone);
    element.canonical = canonical;
    element.singleChild = markup && topNodes == 1 && !topText;
    return true;
}

namespace {

// Skips an XML declaration at the start of the text. False when there is another
// processing instruction or the declaration names an encoding other than UTF-8.
bool SkipDeclaration(const std::string& text, const char*& p) {
    if (!StartsWith(p, "<?xml") || !Is(p[5], kSpace)) return true;
    const size_t close = text.find("?>", 5);
    if (close == std::string::npos) return false;
    const std::string_view declaration = std::string_view(text).substr(0, close);
    // The parser ends the declaration at a NUL (and fails).
    if (declaration.find_first_of(std::string_view("<\0", 2), 1) != std::string_view::npos)
        return false;
    const std::optional<std::string_view> encoding = ServerXml::DeclaredEncoding(text);
    if (!encoding) return false;
    if (!encoding->empty() && !Platform::EqualsNoCase(*encoding, "utf-8")) return false;
    p = text.data() + close + 2;
    return true;
}

}  // namespace

bool FlatBatch::OpenRoot(const std::string& text, const char*& p, StartTag& root) {
    Clear();
    // The text ends with the NUL of std::string, which stops every scan that follows; a NUL
    // inside the text stops them too, and then the text is refused.
    p = text.c_str();
    end_ = p + text.size();
    if (!SkipDeclaration(text, p)) return false;
    SkipSpace(p);
    return *p == '<' && ReadStartTag<false>(p, root);
}

bool FlatBatch::Read(const std::string& text) {
    const char* p = nullptr;
    StartTag root;
    // A root that carries what every message carries is a bare message, which the parser's
    // path delivers as one; a root with other attributes (a `tm` alone, a `tp` or a `tm`
    // that is no number) is a batch.
    if (!OpenRoot(text, p, root) || MessageStamp::Of(root.tp, root.tm)) return false;
    if (!root.selfClosing) {
        for (;;) {
            SkipSpace(p);
            if (*p != '<') return false;
            if (p[1] == '/') {
                bool canonical = true;
                if (!ReadEndTag(p, root.name, canonical)) return false;
                break;
            }
            if (!ReadElement(p)) return false;
        }
    }
    SkipSpace(p);
    return p == end_;
}

bool FlatBatch::ReadElement(const char*& p) {
    const char* start = p;
    FlatElement element;
    element.firstAttribute = static_cast<uint32_t>(attributes_.size());
    StartTag tag;
    if (!ReadStartTag<true>(p, tag)) return false;
    element.name = tag.name;
    element.tp = tag.tp;
    element.tm = tag.tm;
    element.attributeCount = static_cast<uint32_t>(attributes_.size() - element.firstAttribute);
    if (!tag.selfClosing && !ReadContent(p, element)) return false;
    element.source = std::string_view(start, static_cast<size_t>(p - start));
    elements_.push_back(element);
    return true;
}

bool FlatBatch::ReadChildren(const FlatElement& parent) {
    Clear();
    if (parent.kind != FlatElement::Content::kMarkup) return parent.kind == FlatElement::Content::kNone;
    // The content stands before its parent's end tag, which stops every scan below as the
    // NUL at the end of a whole text does.
    const char* p = parent.content.data();
    const char* const end = p + parent.content.size();
    end_ = end;
    for (;;) {
        SkipSpace(p);
        if (p == end) return true;
        if (*p != '<' || p[1] == '/') return false;  // text between the children
        if (!ReadElement(p)) return false;
        if (p > end) return false;
    }
}

void FlatBatch::AppendChildXml(const FlatElement& element, std::string& out, bool firstOnly) {
    if (element.kind == FlatElement::Content::kNone) return;
    if (element.canonical &&
        (!firstOnly || element.kind == FlatElement::Content::kText || element.singleChild)) {
        out.append(element.content);
        return;
    }
    // The text is about as long as what was sent: one allocation, not one per doubling.
    out.reserve(out.size() + element.content.size() + 16);
    if (element.kind == FlatElement::Content::kText) {
        AppendTextXml(element.content, out);
        return;
    }
    // Content the reader accepted: well-formed, names ASCII, values quoted.
    const char* p = element.content.data();
    const char* const end = p + element.content.size();
    bool startOpen = false;  // a start tag is written up to its attributes: ">" or "/>" next
    int depth = 0;
    const auto closeStart = [&] {
        if (startOpen) out += '>';
        startOpen = false;
    };
    while (p != end) {
        if (*p != '<') {
            const char* run = p;
            const void* lt = std::memchr(p, '<', static_cast<size_t>(end - p));
            p = lt ? static_cast<const char*>(lt) : end;
            if (AllSpace(run, p)) continue;
            closeStart();
            AppendTextXml(std::string_view(run, static_cast<size_t>(p - run)), out);
            if (firstOnly && depth == 0) return;
            continue;
        }
        if (p[1] == '/') {
            const char* name = p + 2;
            const char* q = name;
            while (Is(*q, kName)) ++q;
            if (startOpen) {
                out += "/>";
                startOpen = false;
            } else {
                out += "</";
                out.append(name, static_cast<size_t>(q - name));
                out += '>';
            }
            p = static_cast<const char*>(std::memchr(q, '>', static_cast<size_t>(end - q))) + 1;
            --depth;
            if (firstOnly && depth == 0) return;
            continue;
        }
        closeStart();
        const char* name = ++p;
        while (Is(*p, kName)) ++p;
        out += '<';
        out.append(name, static_cast<size_t>(p - name));
        for (;;) {
            SkipSpace(p);
            if (*p == '>') {
                ++p;
                startOpen = true;
                ++depth;
                break;
            }
            if (*p == '/') {
                p += 2;
                out += "/>";
                break;
            }
            const char* attribute = p;
            while (Is(*p, kName)) ++p;
            out += ' ';
            out.append(attribute, static_cast<size_t>(p - attribute));
            out += "=\"";
            SkipSpace(p);
            ++p;  // "="
            SkipSpace(p);
            const char quote = *p++;
            const char* value = p;
            p = static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(end - p)));
            const std::string_view raw(value, static_cast<size_t>(p - value));
            ++p;
            bool plain = true;
            for (const char c : raw) plain = plain && c != '&' && c != '\t' && c != '\n';
            if (plain) {
                AppendSerialised(raw, out, true);
            } else {
                std::string decoded;
                AppendDecoded(raw, decoded, true);
                AppendSerialised(decoded, out, true);
            }
            out += '"';
        }
        if (firstOnly && depth == 0) return;
    }
}

std::string FlatBatch::DecodedText(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    AppendDecoded(raw, out, false);
    return out;
}

bool FlatBatch::ReadMessageWithChildren(const std::string& text) {
    const char* p = nullptr;
    StartTag root;
    if (!OpenRoot(text, p, root) || root.selfClosing) return false;
    SkipSpace(p);
    if (*p != '<' || p[1] == '/') return false;
    // The message's slot comes first; its children are added after it as they are read.
    const char* const start = p;
    elements_.emplace_back();
    StartTag tag;
    if (!ReadStartTag<true>(p, tag)) return false;
    FlatElement message;
    message.name = tag.name;
    message.tp = tag.tp;
    message.tm = tag.tm;
    message.attributeCount = static_cast<uint32_t>(attributes_.size());
    if (!tag.selfClosing) {
        const char* const content = p;
        for (;;) {
            SkipSpace(p);
            if (*p != '<') return false;
            if (p[1] == '/') break;
            if (!ReadElement(p)) return false;
        }
        message.content = std::string_view(content, static_cast<size_t>(p - content));
        bool canonical = true;
        if (!ReadEndTag(p, tag.name, canonical)) return false;
        const size_t children = elements_.size() - 1;
        message.kind = children ? FlatElement::Content::kMarkup : FlatElement::Content::kNone;
        message.singleChild = children == 1;
    }
    message.source = std::string_view(start, static_cast<size_t>(p - start));
    elements_.front() = message;
    SkipSpace(p);
    bool canonical = true;
    if (*p != '<' || p[1] != '/' || !ReadEndTag(p, root.name, canonical)) return false;
    SkipSpace(p);
    return p == end_;
}

}  // namespace Kestrum::Velquin
