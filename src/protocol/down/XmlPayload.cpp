#include "protocol/down/XmlPayload.h"

#include <array>

#include "protocol/down/DownParseError.h"

namespace Kestrum::Velquin {
namespace {

class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override {
        out_.append(static_cast<const char*>(data), size);
    }

private:
    std::string& out_;
};

// The characters that the serialiser escapes in text: & < > and the control characters
// other than tab, line feed and carriage return.
constexpr auto kEscaped = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = c != '\t' && c != '\n' && c != '\r';
    table['&'] = table['<'] = table['>'] = true;
    return table;
}();

// Appends text as the serialiser writes it: & < > as entities, the other control
// characters as two-digit character references.
void AppendEscapedText(const char* text, std::string& out) {
    const char* run = text;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!kEscaped[c]) continue;
        out.append(run, p);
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
            default: {
                const char reference[] = {'&', '#', static_cast<char>('0' + c / 10),
                                          static_cast<char>('0' + c % 10), ';'};
                out.append(reference, sizeof reference);
            }
        }
        run = p + 1;
    }
    out += run;
}

}  // namespace

void XmlPayload::AppendNodeXml(const pugi::xml_node& node, std::string& out) {
    // Text is by far the most common payload; it is escaped here without the serialiser.
    if (node.type() == pugi::node_pcdata) {
        AppendEscapedText(node.value(), out);
        return;
    }
    StringWriter writer(out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
}

void XmlPayload::AppendChildXml(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        AppendNodeXml(child, out);
}

std::string XmlPayload::ChildXml(const pugi::xml_node& node) {
    std::string out;
    AppendChildXml(node, out);
    return out;
}

std::string XmlPayload::FirstChildXml(const pugi::xml_node& node) {
    pugi::xml_node child = node.first_child();
    if (!child) throw DownParseError("List index out of bounds (0)");
    std::string out;
    AppendNodeXml(child, out);
    return out;
}

std::string XmlPayload::ElementText(const pugi::xml_node& node) {
    if (node.type() != pugi::node_element) return node.value();
    pugi::xml_node child = node.first_child();
    if (!child) return {};
    if (child.type() != pugi::node_pcdata || child.next_sibling())
        throw DownParseError("Element does not contain a single text node");
    return child.value();
}

}  // namespace Kestrum::Velquin
