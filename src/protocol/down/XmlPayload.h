#pragma once
#include <pugixml.hpp>
#include <string>

#include "protocol/down/DownElement.h"

namespace Kestrum::Velquin {

// The text payloads of server messages, read from a message element.
class XmlPayload {
public:
    // The XML text of every child node (text, elements, CDATA sections, comments) in
    // document order, markup and escapes as serialised: "&amp;" stays "&amp;".
    static std::string ChildXml(const DownElement& element);
    // Appends the children's XML text to `out`.
    static void AppendChildXml(const DownElement& element, std::string& out);

    // The XML text of the first child node; throws DownParseError ("List index out of
    // bounds (0)") when the element has no child node.
    static std::string FirstChildXml(const DownElement& element);

    // The text of the element's single text child, entities resolved; the empty text for an
    // element without children. Any other content (several children, an element, a CDATA
    // section, a comment) throws DownParseError. A node that is not an element gives its
    // own value.
    static std::string ElementText(const DownElement& element);

    // The XML text of one node.
    static void AppendNodeXml(const pugi::xml_node& node, std::string& out);
};

}  // namespace Kestrum::Velquin
