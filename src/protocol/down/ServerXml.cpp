#include "protocol/down/ServerXml.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/AsciiText.h"
#include "platform/Gbk.h"
#include "platform/WorkerThread.h"
#include "util/Entities.h"

namespace Kestrum::Velquin {
namespace {

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of the well-formed reference that starts with the "&" at `pos` ("&amp;",
// "&#38;", "&#x26;"), 0 when there is none.
size_t ReferenceLength(std::string_view text, size_t pos) {
    size_t i = pos + 1;
    const size_t n = text.size();
    if (i < n && text[i] == '#') {
        ++i;
        bool hex = i < n && text[i] == 'x';
        if (hex) ++i;
        const size_t digits = i;
        while (i < n && (hex ? IsHexDigit(text[i]) : IsDigit(text[i]))) ++i;
        if (i == digits || i >= n || text[i] != ';') return 0;
        return i + 1 - pos;
    }
    // The five predefined entities, told apart by their first letter.
    std::string_view name;
    switch (i < n ? text[i] : '\0') {
        case 'a':
            name = i + 1 < n && text[i + 1] == 'm' ? "amp;" : "apos;";
            break;
        case 'l':
            name = "lt;";
            break;
        case 'g':
            name = "gt;";
            break;
        case 'q':
            name = "quot;";
            break;
        default:
            return 0;
    }
    return text.compare(i, name.size(), name) == 0 ? name.size() + 1 : 0;
}

std::string UndefinedMessage(std::string_view text, size_t pos) {
    size_t i = pos + 1;
    if (i < text.size() && IsNameStart(text[i])) {
        const size_t start = i;
        while (i < text.size() && i - start < 64 && text[i] != ';' && text[i] != '<' &&
               text[i] != '&' && static_cast<unsigned char>(text[i]) > ' ')
            ++i;
        if (i < text.size() && text[i] == ';')
            return "Reference to undefined entity '" + std::string(text.substr(start, i - start)) +
                   "'.";
    }
    return "An invalid character or unescaped '&' was found at offset " + std::to_string(pos) + ".";
}

// End (one past) of the markup section that starts with the "<" at `pos` and in which "&"
// is not a reference: a comment, CDATA section, processing instruction or document type.
// Returns `pos` when the "<" starts something else.
size_t SectionEnd(std::string_view text, size_t pos) {
    auto endAfter = [&](std::string_view close, size_t from) {
        const size_t e = text.find(close, from);
        return e == std::string_view::npos ? text.size() : e + close.size();
    };
    const std::string_view rest = text.substr(pos);
    if (rest.substr(0, 4) == "<!--") return endAfter("-->", pos + 4);
    if (rest.substr(0, 9) == "<![CDATA[") return endAfter("]]>", pos + 9);
    if (rest.substr(0, 2) == "<?") return endAfter("?>", pos + 2);
    if (rest.substr(0, 2) == "<!") {
        // A document type: up to the ">" outside its internal subset.
        int depth = 0;
        for (size_t i = pos + 2; i < text.size(); ++i) {
            if (text[i] == '[')
                ++depth;
            else if (text[i] == ']' && depth > 0)
                --depth;
            else if (text[i] == '>' && depth == 0)
                return i + 1;
        }
        return text.size();
    }
    return pos;
}

// Position of the first "&", "!" or "?" at or after `from`, text.size() when there is none.
// "!" and "?" are where the markup sections in which "&" is not a reference start ("<!",
// "<?"); looking for the three bytes at once keeps the check to one pass over the text.
size_t NextMark(std::string_view text, size_t from) {
    const char* data = text.data();
    const size_t n = text.size();
    size_t i = from;
#ifdef __SSE2__
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i query = _mm_set1_epi8('?');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, bang)),
                         _mm_cmpeq_epi8(v, query));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < n; ++i)
        if (data[i] == '&' || data[i] == '!' || data[i] == '?') return i;
    return n;
}

// The bytes a pass over the text goes between two checks of a stop.
constexpr size_t kLoadStopPiece = size_t{1} << 20;

bool LoadStopRaised(const Platform::StopSignal* stop) {
    return stop && stop->Requested();
}

// Calls `f(pos)` for each "&" at `pos` that stands outside comments, CDATA sections,
// processing instructions and the document type, in order, until `f` returns false. With
// `stop`, the scan goes in pieces of kLoadStopPiece bytes and ends early once it is raised.
template <class F>
void ForEachReference(std::string_view text, const Platform::StopSignal* stop, F f) {
    size_t outsideFrom = 0;  // end of the last section passed: no "<" before it opens one
    size_t pos = 0;
    size_t pieceEnd = stop ? 0 : text.size();  // without a stop, one piece
    while (true) {
        if (pos >= pieceEnd) {
            if (pos >= text.size() || stop->Requested()) return;
            pieceEnd = std::min(text.size(), pos + kLoadStopPiece);
        }
        const size_t at = NextMark(text.substr(0, pieceEnd), pos);
        if (at >= pieceEnd) {
            pos = pieceEnd;
            continue;
        }
        if (text[at] == '&') {
            if (!f(at)) return;
            pos = at + 1;
        } else if (at > outsideFrom && text[at - 1] == '<') {
            // A section starts: the "&" in it are not references.
            pos = outsideFrom = SectionEnd(text, at - 1);
        } else {
            pos = at + 1;
        }
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct DeclaredEntity {
    std::string_view name;
    std::string_view value;
};

// The longest entity value that is taken: enough for a character or two written as
// references, small enough that a document cannot grow much by expanding it.
constexpr size_t kMaxEntityValue = 32;
// The most declarations that are taken; each reference is compared with every one of them.
constexpr size_t kMaxEntities = 16;

// The general entities that the internal subset of the document type declares with a
// plain quoted value: one without markup whose every "&" starts a character reference or
// one of the five predefined entities. Others (external, parameter, or with markup or
// references to other entities) are left out and stay undefined, and so is every one after
// the first kMaxEntities taken. The first declaration of a name counts, as in XML.
std::vector<DeclaredEntity> DeclaredEntities(std::string_view text) {
    std::vector<DeclaredEntity> entities;
    // The document type stands before the root element, after the declaration, comments
    // and processing instructions.
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        if (text.substr(pos, 9) == "<!DOCTYPE") break;
        if (text.substr(pos, 4) != "<!--" && text.substr(pos, 2) != "<?") return entities;
        const size_t end = SectionEnd(text, pos);
        if (end == pos) return entities;
        pos = end;
    }
    const size_t typeEnd = SectionEnd(text, pos);
    const size_t open = text.find('[', pos);
    if (open == std::string_view::npos || open > typeEnd) return entities;
    const std::string_view subset = text.substr(open + 1, typeEnd - open - 1);
    static constexpr std::string_view kPredefined[] = {"amp", "lt", "gt", "quot", "apos"};
    for (size_t at = subset.find("<!ENTITY");
         at != std::string_view::npos && entities.size() < kMaxEntities;
         at = subset.find("<!ENTITY", at + 1)) {
        size_t i = at + 8;
        if (i >= subset.size() || !IsBlank(subset[i])) continue;
        while (i < subset.size() && IsBlank(subset[i])) ++i;
        if (i >= subset.size() || !IsNameStart(subset[i])) continue;  // "%": a parameter entity
        const size_t nameStart = i;
        while (i < subset.size() && !IsBlank(subset[i]) && subset[i] != '"' && subset[i] != '\'' &&
               subset[i] != '>')
            ++i;
        const std::string_view name = subset.substr(nameStart, i - nameStart);
        while (i < subset.size() && IsBlank(subset[i])) ++i;
        if (i >= subset.size() || (subset[i] != '"' && subset[i] != '\'')) continue;
        const size_t close = subset.find(subset[i], i + 1);
        if (close == std::string_view::npos) continue;
        const std::string_view value = subset.substr(i + 1, close - i - 1);
        size_t after = close + 1;
        while (after < subset.size() && IsBlank(subset[after])) ++after;
        if (after >= subset.size() || subset[after] != '>') continue;
        bool plain = value.size() <= kMaxEntityValue && value.find('<') == std::string_view::npos;
        for (size_t amp = value.find('&'); plain && amp != std::string_view::npos;
             amp = value.find('&', amp + 1))
            plain = ReferenceLength(value, amp) != 0;
        bool known = false;
        for (std::string_view p : kPredefined) known = known || p == name;
        for (const DeclaredEntity& e : entities) known = known || e.name == name;
        if (plain && !known) entities.push_back({name, value});
    }
    return entities;
}

// The entity of `entities` that the reference starting with the "&" at `amp` names, null
// when it names none of them.
const DeclaredEntity* DeclaredAt(std::string_view text, size_t amp,
                                 const std::vector<DeclaredEntity>& entities) {
    for (const DeclaredEntity& e : entities) {
        const size_t end = amp + 1 + e.name.size();
        if (end < text.size() && text[end] == ';' && text.substr(amp + 1, e.name.size()) == e.name)
            return &e;
    }
    return nullptr;
}

// `text` with each reference to one of `entities` outside markup sections replaced by the
// entity's value; with the rest copied as it is when `stop` ended the pass early.
std::string ExpandEntities(std::string_view text, const std::vector<DeclaredEntity>& entities,
                           const Platform::StopSignal* stop) {
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    ForEachReference(text, stop, [&](size_t amp) {
        if (const DeclaredEntity* e = DeclaredAt(text, amp, entities)) {
            out.append(text.substr(copied, amp - copied));
            out.append(e->value);
            copied = amp + 1 + e->name.size() + 1;
        }
        return true;
    });
    out.append(text.substr(copied));
    return out;
}

// Position of the first "&" outside markup sections that does not start a reference XML
// defines (a predefined entity or a character reference), nothing when there is none or
// `stop` ended the pass before one was found.
std::optional<size_t> FirstUndefinedReference(std::string_view text,
                                              const Platform::StopSignal* stop = nullptr) {
    std::optional<size_t> found;
    ForEachReference(text, stop, [&](size_t amp) {
        if (ReferenceLength(text, amp) != 0) return true;
        found = amp;
        return false;
    });
    return found;
}

// pugixml parses a document in one call, which takes its memory through the functions
// installed below in blocks (a page of nodes, some tens of kilobytes, or the copy of the
// text). While a load with a stop runs on a thread, a raised stop refuses the next block:
// the parse then ends there as out of memory, and the load reports the stop. Without one
// the functions do what pugixml's own do.
thread_local const Platform::StopSignal* parseStop = nullptr;

void* AllocateUnlessStopped(size_t size) {
    if (LoadStopRaised(parseStop)) return nullptr;
    return std::malloc(size);
}

void DeallocateParsed(void* block) {
    std::free(block);
}

// Installed as the program starts, before any thread parses.
[[maybe_unused]] const bool stoppableParseInstalled = [] {
    pugi::set_memory_management_functions(AllocateUnlessStopped, DeallocateParsed);
    return true;
}();

// Gives the parses on this thread `stop` for its lifetime.
class ParseStopScope {
public:
    explicit ParseStopScope(const Platform::StopSignal* stop) : outer_(parseStop) {
        parseStop = stop;
    }
    ~ParseStopScope() { parseStop = outer_; }
    ParseStopScope(const ParseStopScope&) = delete;
    ParseStopScope& operator=(const ParseStopScope&) = delete;

private:
    const Platform::StopSignal* outer_;
};

bool IsEightBit(std::string_view bytes) {
    if (bytes.size() < 2) return true;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    // UTF-16 and UTF-32 (by byte-order mark or by a zero byte around the first "<").
    return !((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE) || b0 == 0 || b1 == 0);
}

}  // namespace

std::optional<std::string_view> ServerXml::DeclaredEncoding(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") return std::nullopt;
    const size_t end = bytes.find("?>");
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view decl = bytes.substr(0, end);
    size_t pos = decl.find("encoding");
    if (pos == std::string_view::npos) return std::string_view();
    const auto skipBlanks = [&] {
        while (pos < decl.size() &&
               (decl[pos] == ' ' || decl[pos] == '\t' || decl[pos] == '\r' || decl[pos] == '\n'))
            ++pos;
    };
    pos += 8;
    skipBlanks();
    if (pos >= decl.size() || decl[pos] != '=') return std::nullopt;
    ++pos;
    skipBlanks();
    if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\'')) return std::nullopt;
    const char quote = decl[pos];
    const size_t close = decl.find(quote, pos + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return decl.substr(pos + 1, close - pos - 1);
}

bool ServerXml::DeclaresGbk(std::string_view bytes) {
    const std::optional<std::string_view> name = DeclaredEncoding(bytes);
    return name &&
           (Platform::EqualsNoCase(*name, "gbk") || Platform::EqualsNoCase(*name, "gb2312") ||
            Platform::EqualsNoCase(*name, "gb18030"));
}

ServerXml::Text ServerXml::Prepare(std::string_view bytes, const Platform::StopSignal* stop) {
    Text result;
    if (DeclaresGbk(bytes)) {
        result.converted = Platform::GbkToUtf8(bytes, stop);
        result.text = result.converted;
        result.encoding = pugi::encoding_utf8;
    } else {
        result.text = bytes;
    }
    return result;
}

std::optional<std::string> ServerXml::FindUndefinedEntity(std::string_view text) {
    if (const std::optional<size_t> at = FirstUndefinedReference(text))
        return UndefinedMessage(text, *at);
    return std::nullopt;
}

std::optional<std::string> ServerXml::Load(pugi::xml_document& doc, std::string_view text,
                                           pugi::xml_encoding encoding, unsigned extraOptions,
                                           const Platform::StopSignal* stop) {
    doc.reset();
    std::string expanded;
    if (encoding != pugi::encoding_auto || IsEightBit(text)) {
        // The parser keeps references to declared entities as text: they are replaced here.
        // One scan finds the first reference that XML does not define; the text is copied
        // with the declared entities replaced only when that one is declared (the text
        // before it is the same either way, so an undefined one found first fails the load
        // with the same message).
        // A pass that a stop ended early finds nothing more; the stop is checked after them.
        if (const std::optional<size_t> at = FirstUndefinedReference(text, stop)) {
            const std::vector<DeclaredEntity> declared = DeclaredEntities(text);
            if (!DeclaredAt(text, *at, declared)) return UndefinedMessage(text, *at);
            expanded = ExpandEntities(text, declared, stop);
            text = expanded;
            if (const std::optional<size_t> again = FirstUndefinedReference(text, stop))
                return UndefinedMessage(text, *again);
        }
    }
    if (LoadStopRaised(stop)) return std::string(kStopped);
    pugi::xml_parse_result result;
    {
        const ParseStopScope scope(stop);
        result = doc.load_buffer(text.data(), text.size(), kParseOptions | extraOptions, encoding);
    }
    if (!result) {
        if (LoadStopRaised(stop)) {
            doc.reset();
            return std::string(kStopped);
        }
        return std::string(result.description()) + " at offset " + std::to_string(result.offset) +
               ".";
    }
    int elements = 0;
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) ++elements;
    if (elements != 1) {
        doc.reset();
        return std::string("Only one top level element is allowed.");
    }
    return std::nullopt;
}

std::string ServerXml::Repair(std::string_view text) {
    return Entities::unescape(text);
}

}  // namespace Kestrum::Velquin
