/*
 * Extracts message payloads either from a flat form of the element, handled by FlatBatch, or from
 * its pugixml node, serialised back to XML text. Each public method tries element.Flat() first and
 * uses the node only when that is null. Text children are escaped directly; other nodes go through
 * pugixml's printer into the output string. A missing first child, or content other than one text
 * node where one is required, raises DownParseError with one of the two fixed messages.
 */
#include "protocol/down/XmlPayload.h"

#include "protocol/down/DownParseError.h"
#include "protocol/down/ServerXml.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kNoChild = "List index out of bounds (0)";
constexpr const char* kNotSingleText = "Element does not contain a single text node";

}  // namespace

void XmlPayload::AppendNodeXml(const pugi::xml_node& node, std::string& out) {
    // Text is by far the most common payload; it is escaped here without the serialiser.
    if (node.type() == pugi::node_pcdata) {
        FlatBatch::AppendEscapedText(node.value(), out);
        return;
    }
    StringXmlWriter writer(out);
    // format_raw adds no indentation or line breaks, so nothing is inserted between or inside the
    // child nodes.
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
}

void XmlPayload::AppendChildXml(const DownElement& element, std::string& out) {
    if (const FlatElement* flat = element.Flat()) {
        FlatBatch::AppendChildXml(*flat, out, false);
        return;
    }
    const pugi::xml_node node = element.Node();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        AppendNodeXml(child, out);
}

std::string XmlPayload::ChildXml(const DownElement& element) {
    std::string out;
    AppendChildXml(element, out);
    return out;
}

std::string XmlPayload::FirstChildXml(const DownElement& element) {
    std::string out;
    if (const FlatElement* flat = element.Flat()) {
        // kNone is the flat form's "no child content", the counterpart of the missing first child
        // checked on the node path below.
        if (flat->kind == FlatElement::Content::kNone) throw DownParseError(kNoChild);
        FlatBatch::AppendChildXml(*flat, out, true);
        return out;
    }
    const pugi::xml_node child = element.Node().first_child();
    if (!child) throw DownParseError(kNoChild);
    AppendNodeXml(child, out);
    return out;
}

std::string XmlPayload::ElementText(const DownElement& element) {
    if (const FlatElement* flat = element.Flat()) {
        switch (flat->kind) {
            case FlatElement::Content::kNone:
                return {};
            case FlatElement::Content::kText:
                return FlatBatch::DecodedText(flat->content);
            case FlatElement::Content::kMarkup:
                break;
        }
        throw DownParseError(kNotSingleText);
    }
    const pugi::xml_node node = element.Node();
    // A text or other non-element node has no children to inspect, so its own value is the answer.
    if (node.type() != pugi::node_element) return node.value();
    const pugi::xml_node child = node.first_child();
    if (!child) return {};
    // Only a lone node_pcdata child passes; a lone CDATA section or comment throws as well.
    if (child.type() != pugi::node_pcdata || child.next_sibling())
        throw DownParseError(kNotSingleText);
    return child.value();
}

}  // namespace Kestrum::Velquin
