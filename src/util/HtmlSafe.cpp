#include "util/HtmlSafe.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/Gbk.h"
#include "util/HtmlDocument.h"
#include "util/TextEscape.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

// Kept elements deeper than this lose their tags (their text stays), so the output of a
// hostile nesting stays small and re-parses the same way.
constexpr int kMaxKeptDepth = 100;

bool IsKept(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_B:
        case GUMBO_TAG_I:
        case GUMBO_TAG_U:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_P:
        case GUMBO_TAG_SPAN:
        case GUMBO_TAG_FONT:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_A:
            return true;
        default:
            return false;
    }
}

// Elements dropped together with everything inside them.
bool IsDroppedWithContent(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_META:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_CANVAS:
            return true;
        default:
            return false;
    }
}

// The address as a browser reads it (tabs and line breaks removed, control characters
// and blanks trimmed), or empty when it is not an absolute http or https address.
std::string CleanUrl(std::string_view value) {
    std::string url;
    url.reserve(value.size());
    for (char c : value) {
        if (c != '\t' && c != '\n' && c != '\r') url.push_back(c);
    }
    const std::string trimmed(Platform::TrimControls(url));
    return Util::IsWebAddress(trimmed) ? trimmed : std::string();
}

bool IsAllowedStyleProperty(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kAllowed = {
        "color", "font-size", "font-family", "font-weight", "font-style", "text-decoration"};
    for (auto allowed : kAllowed) {
        if (name == allowed) return true;
    }
    return false;
}

bool IsPlainStyleValue(std::string_view value) {
    if (value.empty()) return false;
    const std::string lower = Platform::AsciiLowerCopy(value);
    for (std::string_view bad : {"expression", "url(", "javascript", "\\"}) {
        if (lower.find(bad) != std::string::npos) return false;
    }
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        const bool ok = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == ' ' || c == '#' || c == ',' || c == '.' ||
                        c == '%' || c == '-' || c == '_' || c == '\'' || c == '"' || c == '!' ||
                        c == '+' || c == '(' || c == ')';
        if (!ok) return false;
    }
    return true;
}

// The allowed declarations of a style attribute, written "name:value;..." (empty when
// none is left).
std::string CleanStyle(std::string_view style) {
    std::string out;
    size_t pos = 0;
    while (pos <= style.size()) {
        size_t end = style.find(';', pos);
        if (end == std::string_view::npos) end = style.size();
        const std::string_view decl = style.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name =
            Platform::AsciiLowerCopy(Platform::TrimControls(decl.substr(0, colon)));
        const std::string_view value = Platform::TrimControls(decl.substr(colon + 1));
        if (!IsAllowedStyleProperty(name) || !IsPlainStyleValue(value)) continue;
        if (!out.empty()) out.push_back(';');
        out.append(name).push_back(':');
        out.append(value);
    }
    return out;
}

void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out.push_back(' ');
    out.append(name).append("=\"");
    HtmlDocument::AppendEscapedAttribute(out, value);
    out.push_back('"');
}

// Writes the attribute `name` (lower case) of a kept element `tag` if it is allowed there,
// its value cleaned.
void AppendAllowedAttribute(std::string& out, GumboTag tag, std::string_view name,
                            std::string_view value) {
    if (name == "color" || name == "size" || name == "face") {
        AppendAttribute(out, name, value);
    } else if (name == "style") {
        const std::string style = CleanStyle(value);
        if (!style.empty()) AppendAttribute(out, name, style);
    } else if ((name == "href" && tag == GUMBO_TAG_A) || (name == "src" && tag == GUMBO_TAG_IMG)) {
        const std::string url = CleanUrl(value);
        if (!url.empty()) AppendAttribute(out, name, url);
    } else if (name == "target" && tag == GUMBO_TAG_A) {
        AppendAttribute(out, name, value);
    }
}

void AppendStartTag(std::string& out, const GumboNode* node) {
    const GumboTag tag = node->v.element.tag;
    out.push_back('<');
    out.append(gumbo_normalized_tagname(tag));
    const GumboVector& attrs = node->v.element.attributes;
    for (unsigned i = 0; i < attrs.length; ++i) {
        const auto* attr = static_cast<const GumboAttribute*>(attrs.data[i]);
        AppendAllowedAttribute(out, tag, attr->name, attr->value);
    }
    out.push_back('>');
}

// --- Self-closed elements ---
//
// A chat line reaches the console as the XML child markup of its message, where "<x/>" is
// an element without content. An HTML parser reads "<x/>" of an element that has content
// (everything but the void ones) as a start tag alone, so the rest of the line would land
// inside it: inside "<iframe/>" or "<script/>" it would be dropped, inside "<a/>" made a
// link. The line is read with such elements closed where they stand.

bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Elements that never have content (whose end tag an HTML parser mends or ignores), and
// "plaintext", whose content runs to the end of the line whatever follows.
bool HasNoEndTag(std::string_view lowerName) {
    static constexpr std::string_view kNames[] = {
        "area",     "base", "basefont", "bgsound", "br",    "col",    "embed",
        "frame",    "hr",   "image",    "img",     "input", "keygen", "link",
        "menuitem", "meta", "param",    "source",  "track", "wbr",    "plaintext"};
    for (std::string_view name : kNames)
        if (name == lowerName) return true;
    return false;
}

// Elements whose content is read as text up to their end tag.
bool HasTextContent(std::string_view lowerName) {
    static constexpr std::string_view kNames[] = {"script",  "style",    "xmp",      "iframe",
                                                  "noembed", "noframes", "textarea", "title"};
    for (std::string_view name : kNames)
        if (name == lowerName) return true;
    return false;
}

// One tag from its "<" read as the parser's tokenizer reads it: its end (just past ">",
// or npos when the line ends inside it) and whether it was written self-closed.
struct TagExtent {
    size_t end = std::string_view::npos;
    bool selfClosed = false;
};

TagExtent ReadTagExtent(std::string_view html, size_t i) {
    const size_t n = html.size();
    while (i < n && !IsHtmlSpace(html[i]) && html[i] != '/' && html[i] != '>') ++i;  // name
    for (;;) {
        while (i < n && IsHtmlSpace(html[i])) ++i;
        if (i >= n) return {};
        if (html[i] == '>') return {i + 1, false};
        if (html[i] == '/') {
            if (i + 1 < n && html[i + 1] == '>') return {i + 2, true};
            ++i;  // a solidus elsewhere is ignored
            continue;
        }
        // An attribute name (a leading "=" belongs to it), then its value if any.
        ++i;
        while (i < n && !IsHtmlSpace(html[i]) && html[i] != '/' && html[i] != '>' && html[i] != '=')
            ++i;
        while (i < n && IsHtmlSpace(html[i])) ++i;
        if (i >= n || html[i] != '=') continue;
        ++i;
        while (i < n && IsHtmlSpace(html[i])) ++i;
        if (i >= n) return {};
        if (html[i] == '"' || html[i] == '\'') {
            const size_t close = html.find(html[i], i + 1);
            if (close == std::string_view::npos) return {};
            i = close + 1;
        } else {
            while (i < n && !IsHtmlSpace(html[i]) && html[i] != '>') ++i;  // "/" included
        }
    }
}

// The line with an end tag written after every self-closed element that has content;
// false when there is none (the line is read as it is).
bool CloseSelfClosedElements(std::string_view html, std::string& out) {
    const size_t n = html.size();
    size_t copied = 0;  // html[0, copied) is in `out`
    bool changed = false;
    for (size_t i = html.find('<'); i != std::string_view::npos && i + 1 < n;
         i = html.find('<', i)) {
        const char next = html[i + 1];
        if (next == '!' || next == '?') {
            // A comment ends at "-->", any other declaration at the first ">".
            const bool comment = html.substr(i, 4) == "<!--";
            const size_t end = comment ? html.find("-->", i + 4) : html.find('>', i + 2);
            if (end == std::string_view::npos) break;
            i = end + 1;
            continue;
        }
        const bool endTag = next == '/';
        const size_t nameStart = endTag ? i + 2 : i + 1;
        if (nameStart >= n || !((html[nameStart] >= 'a' && html[nameStart] <= 'z') ||
                                (html[nameStart] >= 'A' && html[nameStart] <= 'Z'))) {
            ++i;  // a "<" of the text
            continue;
        }
        const TagExtent tag = ReadTagExtent(html, nameStart);
        if (tag.end == std::string_view::npos) break;
        size_t nameEnd = nameStart;
        while (nameEnd < n && !IsHtmlSpace(html[nameEnd]) && html[nameEnd] != '/' &&
               html[nameEnd] != '>')
            ++nameEnd;
        const std::string_view name = html.substr(nameStart, nameEnd - nameStart);
        const std::string lower = Platform::AsciiLowerCopy(name);
        i = tag.end;
        if (endTag) continue;
        if (lower == "plaintext") break;
        if (tag.selfClosed && !HasNoEndTag(lower)) {
            if (!changed) out.reserve(n + 32);
            changed = true;
            out.append(html.substr(copied, i - copied)).append("</").append(name).push_back('>');
            copied = i;
        } else if (!tag.selfClosed && HasTextContent(lower)) {
            // Its content is text up to its end tag: no tag inside counts.
            size_t close = i;
            while ((close = html.find("</", close)) != std::string_view::npos &&
                   !Platform::StartsWithNoCase(html.substr(close + 2), lower))
                close += 2;
            if (close == std::string_view::npos) break;
            i = close;
        }
    }
    if (changed) out.append(html.substr(copied));
    return changed;
}

// The character a reference in a line stands for (`ref` starts at the "&"), and its length
// in the line; {0, 0} when the line has no reference there that the quick reading can be
// sure of. The few named ones that chat lines use, and numeric ones for ordinary characters.
struct Reference {
    uint32_t cp;
    size_t length;
};
Reference ReadReference(std::string_view ref) {
    struct Named {
        std::string_view text;
        uint32_t cp;
    };
    static constexpr Named kNamed[] = {{"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},
                                       {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", 0xA0},
                                       {"&#39;", '\''}, {"&#34;", '"'}};
    for (const auto& n : kNamed) {
        if (ref.substr(0, n.text.size()) == n.text) return {n.cp, n.text.size()};
    }
    if (ref.size() < 4 || ref[1] != '#') return {0, 0};
    const bool hex = ref[2] == 'x' || ref[2] == 'X';
    uint32_t cp = 0;
    size_t i = hex ? 3 : 2;
    const size_t first = i;
    for (; i < ref.size() && i < first + 6; ++i) {
        const char c = ref[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) break;
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    if (i == first || i >= ref.size() || ref[i] != ';') return {0, 0};
    // Control characters, surrogates, non-characters and what lies beyond Unicode have
    // rules of their own in the parser: those lines take the full path.
    const bool ordinary = (cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp < 0xD800) ||
                          (cp >= 0xE000 && cp < 0xFDD0) || (cp > 0xFDEF && cp <= 0x10FFFF);
    if (!ordinary || (cp & 0xFFFE) == 0xFFFE) return {0, 0};
    return {cp, i + 1};
}

// The length of the character at `i` (not ASCII) when the parser keeps it as it is; 0 for
// ill-formed UTF-8, the C1 controls and the no-break space (U+0080..U+00A0) and the
// non-characters (U+FDD0..U+FDEF, every U+xFFFE and U+xFFFF).
size_t KeptCharacterLength(std::string_view s, size_t i) {
    const Platform::Utf8Step step = Platform::ScanUtf8(s.substr(i));
    if (!step.valid) return 0;
    const auto c = static_cast<unsigned char>(s[i]);
    const auto c1 = static_cast<unsigned char>(s[i + 1]);
    if (c == 0xC2 && c1 <= 0xA0) return 0;
    if (step.length == 3 && c == 0xEF) {
        const auto c2 = static_cast<unsigned char>(s[i + 2]);
        if ((c1 == 0xB7 && c2 >= 0x90 && c2 <= 0xAF) || (c1 == 0xBF && c2 >= 0xBE)) return 0;
    }
    if (step.length == 4 && (c1 & 0x0F) == 0x0F && static_cast<unsigned char>(s[i + 2]) == 0xBF &&
        static_cast<unsigned char>(s[i + 3]) >= 0xBE)
        return 0;
    return step.length;
}

// ASCII that the parser keeps as it is (no control character but tab, line feed and form
// feed: a carriage return and NUL are rewritten).
bool IsKeptAscii(unsigned char c) {
    return (c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' || c == '\f';
}

// A run the parser reads as it is.
bool IsPlainRun(std::string_view run) {
    for (size_t i = 0; i < run.size();) {
        const auto c = static_cast<unsigned char>(run[i]);
        const size_t length = c < 0x80 ? (IsKeptAscii(c) ? 1 : 0) : KeptCharacterLength(run, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':';
}
bool IsTagSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f';
}

// The kept element a tag name stands for in the quick reading; GUMBO_TAG_UNKNOWN for the
// others (and for p, whose implied ends the parser works out).
GumboTag QuickTag(std::string_view lowerName) {
    static constexpr std::pair<std::string_view, GumboTag> kTags[] = {
        {"b", GUMBO_TAG_B},   {"i", GUMBO_TAG_I},       {"u", GUMBO_TAG_U},
        {"br", GUMBO_TAG_BR}, {"span", GUMBO_TAG_SPAN}, {"font", GUMBO_TAG_FONT},
        {"a", GUMBO_TAG_A},   {"img", GUMBO_TAG_IMG}};
    for (const auto& [name, tag] : kTags)
        if (name == lowerName) return tag;
    return GUMBO_TAG_UNKNOWN;
}

// A value in a tag with its references resolved, as the parser reads it; false when it
// holds anything the quick reading leaves to the parser.
bool ReadValue(std::string_view raw, std::string& value) {
    value.clear();
    if (!IsPlainRun(raw)) return false;
    for (size_t i = 0; i < raw.size();) {
        if (raw[i] != '&') {
            const size_t next = raw.find('&', i);
            const size_t end = next == std::string_view::npos ? raw.size() : next;
            value.append(raw.substr(i, end - i));
            i = end;
            continue;
        }
        const char after = i + 1 < raw.size() ? raw[i + 1] : ' ';
        if (IsTagSpace(after)) {
            value.push_back('&');
            ++i;
            continue;
        }
        const Reference ref = ReadReference(raw.substr(i));
        if (ref.length == 0) return false;
        Platform::AppendUtf8(value, ref.cp);
        i += ref.length;
    }
    return true;
}

// One tag of the quick reading, from its "<".
struct QuickTagRead {
    size_t length = 0;  // 0: not one the quick reading takes
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    bool end = false;
    bool selfClosed = false;  // "<b/>": an element without content
};

// Reads the tag at the start of `text`; a start tag is written to `out` at once, with its
// allowed attributes (the first of each name counts, as in the parser).
QuickTagRead ReadQuickTag(std::string_view text, std::string& out) {
    QuickTagRead read;
    size_t i = 1;
    read.end = i < text.size() && text[i] == '/';
    if (read.end) ++i;
    std::string name;
    while (i < text.size() && IsNameChar(text[i]) && name.size() < 8)
        name.push_back(LowerAscii(text[i++]));
    read.tag = QuickTag(name);
    if (read.tag == GUMBO_TAG_UNKNOWN) return {};
    const bool isVoid = read.tag == GUMBO_TAG_BR || read.tag == GUMBO_TAG_IMG;
    if (read.end) {
        if (isVoid || i >= text.size() || text[i] != '>') return {};
        read.length = i + 1;
        return read;
    }
    const size_t start = out.size();
    out.push_back('<');
    out.append(name);
    std::string seen;  // the names met so far, each followed by a blank
    std::string attribute, value;
    for (;;) {
        while (i < text.size() && IsTagSpace(text[i])) ++i;
        if (i >= text.size()) break;
        if (text[i] == '>') {
            out.push_back('>');
            read.length = i + 1;
            return read;
        }
        if (text[i] == '/') {
            if (i + 1 >= text.size() || text[i + 1] != '>') break;
            out.push_back('>');
            read.length = i + 2;
            read.selfClosed = !isVoid;
            return read;
        }
        attribute.clear();
        if (!((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) break;
        while (i < text.size() && IsNameChar(text[i])) attribute.push_back(LowerAscii(text[i++]));
        while (i < text.size() && IsTagSpace(text[i])) ++i;
        std::string_view raw;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && IsTagSpace(text[i])) ++i;
            if (i >= text.size()) break;
            const char quote = text[i];
            if (quote == '"' || quote == '\'') {
                const size_t close = text.find(quote, i + 1);
                if (close == std::string_view::npos) break;
                raw = text.substr(i + 1, close - i - 1);
                i = close + 1;
                if (i < text.size() && !IsTagSpace(text[i]) && text[i] != '>' && text[i] != '/')
                    break;
            } else {
                const size_t from = i;
                while (i < text.size() &&
                       (IsNameChar(text[i]) || text[i] == '#' || text[i] == '.' || text[i] == '%'))
                    ++i;
                if (i == from || i >= text.size() || (!IsTagSpace(text[i]) && text[i] != '>'))
                    break;
                raw = text.substr(from, i - from);
            }
        } else if (i < text.size() && !IsTagSpace(text[i]) && text[i] != '>' && text[i] != '/') {
            break;
        }
        if (!ReadValue(raw, value)) break;
        attribute.push_back(' ');  // names hold no blank
        const bool again = seen.compare(0, attribute.size(), attribute) == 0 ||
                           seen.find(" " + attribute) != std::string::npos;
        if (again) continue;
        seen.append(attribute);
        attribute.pop_back();
        AppendAllowedAttribute(out, read.tag, attribute, value);
    }
    out.resize(start);
    return {};
}

}  // namespace

bool SanitizeSimpleChatHtml(std::string_view html, std::string& out) {
    // What the parser reads as a plain sequence of text, references and these tags, the
    // sanitizer gives back as the same sequence: text escaped as it writes text, the tags
    // in lower case, unclosed elements closed at the end. Anything else goes to the parser.
    out.clear();
    if (html.size() > HtmlDocument::kMaxBytes) return false;
    out.reserve(html.size() + html.size() / 8 + 16);
    // A byte-order mark first is dropped by the parser.
    if (html.substr(0, 3) == "\xEF\xBB\xBF") return false;
    std::vector<GumboTag> open;  // the open elements, innermost last
    size_t tags = 0;
    size_t i = 0;
    const size_t n = html.size();
    while (i < n) {
        // Text is copied a run at a time.
        if (const size_t run = HtmlDocument::PlainRunLength(html, i)) {
            out.append(html.substr(i, run));
            i += run;
            continue;
        }
        const auto c = static_cast<unsigned char>(html[i]);
        if (c >= 0x80) {
            if (c == 0xC2 && i + 1 < n && static_cast<unsigned char>(html[i + 1]) == 0xA0) {
                out.append("&nbsp;");
                i += 2;
                continue;
            }
            const size_t length = KeptCharacterLength(html, i);
            if (length == 0) return false;
            out.append(html.substr(i, length));
            i += length;
            continue;
        }
        switch (c) {
            case '<': {
                const QuickTagRead tag = ReadQuickTag(html.substr(i), out);
                if (tag.length == 0 || ++tags > HtmlDocument::kMaxTags) return false;
                if (tag.end) {
                    // Only the innermost open element may end: anything else is mended by
                    // the parser's rules.
                    if (open.empty() || open.back() != tag.tag) return false;
                    open.pop_back();
                    out.append("</").append(gumbo_normalized_tagname(tag.tag)).push_back('>');
                } else if (tag.tag != GUMBO_TAG_BR && tag.tag != GUMBO_TAG_IMG) {
                    // A link inside a link is taken apart by the parser.
                    if (open.size() >= static_cast<size_t>(kMaxKeptDepth) ||
                        (tag.tag == GUMBO_TAG_A &&
                         std::find(open.begin(), open.end(), GUMBO_TAG_A) != open.end()))
                        return false;
                    if (tag.selfClosed)
                        out.append("</").append(gumbo_normalized_tagname(tag.tag)).push_back('>');
                    else
                        open.push_back(tag.tag);
                }
                i += tag.length;
                break;
            }
            case '&': {
                const char next = i + 1 < n ? html[i + 1] : ' ';
                if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '<' ||
                    next == '&') {
                    out.append("&amp;");  // a plain ampersand
                    ++i;
                    break;
                }
                const Reference ref = ReadReference(html.substr(i));
                if (ref.length == 0) return false;
                // The character escaped again as text is written: an ordinary character,
                // of which only & < > and the no-break space are written as entities.
                static constexpr std::pair<uint32_t, std::string_view> kEntities[] = {
                    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {0xA0, "&nbsp;"}};
                const auto* entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                                  [&](const auto& e) { return e.first == ref.cp; });
                if (entity != std::end(kEntities))
                    out.append(entity->second);
                else
                    Platform::AppendUtf8(out, ref.cp);
                i += ref.length;
                break;
            }
            case '>':
                out.append("&gt;");
                ++i;
                break;
            case '\r':
                // The parser reads CR LF and a lone CR as one line feed.
                out.push_back('\n');
                i += (i + 1 < n && html[i + 1] == '\n') ? 2 : 1;
                break;
            case '\0':
                ++i;  // dropped in text
                break;
            default:
                if (!IsKeptAscii(c)) return false;
                out.push_back(static_cast<char>(c));
                ++i;
        }
    }
    while (!open.empty()) {
        out.append("</").append(gumbo_normalized_tagname(open.back())).push_back('>');
        open.pop_back();
    }
    return true;
}

std::string SanitizeChatHtml(std::string_view html) {
    std::string out;
    if (SanitizeSimpleChatHtml(html, out)) return out;
    return SanitizeChatHtmlParsed(html);
}

std::string HtmlEscape(std::string_view text) {
    return ReplaceBytes(text, [](char c) -> const char* {
        switch (c) {
            case '&':
                return "&amp;";
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '"':
                return "&quot;";
            case '\'':
                return "&#39;";
            default:
                return nullptr;
        }
    });
}

std::string SanitizeChatHtmlParsed(std::string_view html) {
    std::string out;
    // Self-closed elements are read as closed; the limits count the line as it came.
    std::string closed;
    const auto doc = HtmlDocument::IsOverLimits(html)
                         ? nullptr
                         : HtmlDocument::ParseFragment(CloseSelfClosedElements(html, closed)
                                                           ? std::string_view(closed)
                                                           : html);
    if (!doc) {
        // Too large for the parser: show it as text, in the form the parser would
        // give back for it, so that sanitizing again changes nothing.
        HtmlDocument::AppendEscapedText(out, HtmlDocument::NormalizeText(html));
        return out;
    }
    out.reserve(html.size());

    struct Frame {
        const GumboNode* node;
        unsigned next;
        bool emitted;  // its tags are written
    };
    std::vector<Frame> stack{{doc->Root(), 0, false}};
    int keptDepth = 0, anchorDepth = 0, paragraphDepth = 0;
    while (!stack.empty()) {
        Frame& top = stack.back();
        const GumboVector& children = top.node->v.element.children;
        if (top.next >= children.length) {
            if (top.emitted) {
                const GumboTag tag = top.node->v.element.tag;
                out.append("</").append(gumbo_normalized_tagname(tag)).push_back('>');
                --keptDepth;
                if (tag == GUMBO_TAG_A) --anchorDepth;
                if (tag == GUMBO_TAG_P) --paragraphDepth;
            }
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
            HtmlDocument::AppendEscapedText(out, child->v.text.text);
            continue;
        }
        if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE) {
            continue;  // comments, CDATA
        }
        const GumboTag tag = child->v.element.tag;
        if (child->v.element.tag_namespace != GUMBO_NAMESPACE_HTML || IsDroppedWithContent(tag)) {
            continue;
        }
        // A link inside a link or a paragraph inside a paragraph would be split apart
        // when the result is parsed again, so the inner one loses its tags.
        const bool keep = IsKept(tag) && keptDepth < kMaxKeptDepth &&
                          !(tag == GUMBO_TAG_A && anchorDepth > 0) &&
                          !(tag == GUMBO_TAG_P && paragraphDepth > 0);
        if (!keep) {
            stack.push_back({child, 0, false});
            continue;
        }
        AppendStartTag(out, child);
        if (tag == GUMBO_TAG_BR || tag == GUMBO_TAG_IMG) continue;
        ++keptDepth;
        if (tag == GUMBO_TAG_A) ++anchorDepth;
        if (tag == GUMBO_TAG_P) ++paragraphDepth;
        stack.push_back({child, 0, true});
    }
    return out;
}

}  // namespace Kestrum::Velquin
