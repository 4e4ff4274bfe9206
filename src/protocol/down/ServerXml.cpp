#include "protocol/down/ServerXml.h"

#include <cstring>

#include "platform/AsciiText.h"
#include "platform/Gbk.h"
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
    static constexpr std::string_view kNames[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    const std::string_view rest = text.substr(i);
    for (std::string_view name : kNames)
        if (rest.substr(0, name.size()) == name) return name.size() + 1;
    return 0;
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

ServerXml::Text ServerXml::Prepare(std::string_view bytes) {
    Text result;
    if (DeclaresGbk(bytes)) {
        result.converted = Platform::GbkToUtf8(bytes);
        result.text = result.converted;
        result.encoding = pugi::encoding_utf8;
    } else {
        result.text = bytes;
    }
    return result;
}

std::optional<std::string> ServerXml::FindUndefinedEntity(std::string_view text) {
    size_t outsideFrom = 0;  // positions before this are classified; it is outside markup
    size_t sectionEnd = 0;   // end of the last section found to hold an "&"
    size_t pos = 0;
    while (true) {
        const void* hit = std::memchr(text.data() + pos, '&', text.size() - pos);
        if (!hit) return std::nullopt;
        const size_t amp = static_cast<const char*>(hit) - text.data();
        pos = amp + 1;
        if (ReferenceLength(text, amp) != 0) continue;
        if (amp < sectionEnd) continue;
        // Find out whether this "&" stands inside a comment, CDATA section, ...
        bool inside = false;
        while (true) {
            const void* lt = std::memchr(text.data() + outsideFrom, '<', amp - outsideFrom);
            if (!lt) {
                outsideFrom = amp;
                break;
            }
            const size_t open = static_cast<const char*>(lt) - text.data();
            const size_t end = SectionEnd(text, open);
            if (end == open) {
                outsideFrom = open + 1;
                continue;
            }
            if (end > amp) {
                inside = true;
                sectionEnd = end;
                outsideFrom = end;
                break;
            }
            outsideFrom = end;
        }
        if (!inside) return UndefinedMessage(text, amp);
    }
}

std::optional<std::string> ServerXml::Load(pugi::xml_document& doc, std::string_view text,
                                           pugi::xml_encoding encoding) {
    doc.reset();
    if (encoding != pugi::encoding_auto || IsEightBit(text)) {
        if (auto error = FindUndefinedEntity(text)) return error;
    }
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), kParseOptions, encoding);
    if (!result) {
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
