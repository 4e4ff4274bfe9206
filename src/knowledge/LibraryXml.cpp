#include "knowledge/LibraryXml.h"

#include <charconv>
#include <cstring>

#include "protocol/down/DownParseError.h"

namespace Kestrum::Velquin::LibraryXml {
namespace {

// Appends `value`, replacing each byte for which `escape` gives a text. Runs of plain
// bytes are copied in one piece.
template <class Escape>
void AppendEscaped(std::string& out, std::string_view value, Escape escape) {
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (const char* r = escape(value[i])) {
            out.append(value.data() + start, i - start);
            out.append(r);
            start = i + 1;
        }
    }
    out.append(value.data() + start, value.size() - start);
}

}  // namespace

void AppendAttr(std::string& out, std::string_view value) {
    AppendEscaped(out, value, [](char c) -> const char* {
        switch (c) {
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '\'':
                return "&apos;";
            case '"':
                return "&quot;";
            case '&':
                return "&amp;";
            case '\t':
                return "&#9;";
            case '\n':
                return "&#10;";
            case '\r':
                return "&#13;";
            default:
                return nullptr;
        }
    });
}

void AppendText(std::string& out, std::string_view value) {
    AppendEscaped(out, value, [](char c) -> const char* {
        switch (c) {
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '&':
                return "&amp;";
            case '\r':
                return "&#13;";
            default:
                return nullptr;
        }
    });
}

void AppendInt(std::string& out, int64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

std::string Required(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attr = node.attribute(name);
    if (!attr) throw DownParseError(std::string("Attribute \"") + name + "\" not found");
    return attr.value();
}

std::string ElementText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text.append(child.value());
    }
    return text;
}

}  // namespace Kestrum::Velquin::LibraryXml
