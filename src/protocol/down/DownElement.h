#pragma once
#include <memory>
#include <pugixml.hpp>
#include <span>

#include "protocol/down/FlatBatch.h"

namespace Kestrum::Velquin {

// One message element as the message classes read it: a node of the parser's tree, or an
// element of a batch read by the fast reader (FlatBatch). Attributes are read through
// AttributeReader, payloads through XmlPayload; both give the same results for either
// form. Lives only while the element's batch does.
class DownElement {
public:
    // A node of the parser's tree (implicit, so a node can be passed where an element is
    // read).
    DownElement(const pugi::xml_node& node) : node_(node) {}
    DownElement(const FlatElement& element, std::span<const FlatAttribute> attributes)
        : flat_(&element), attributes_(attributes) {}
    ~DownElement();
    DownElement(const DownElement&) = delete;
    DownElement& operator=(const DownElement&) = delete;

    // The element of the fast reader, or null for a node of the tree.
    const FlatElement* Flat() const { return flat_; }
    std::span<const FlatAttribute> FlatAttributes() const { return attributes_; }

    // The element as a node of the parser's tree, for classes that walk its child nodes.
    // For an element of the fast reader, the element's own text is parsed on first use
    // and kept with this object.
    pugi::xml_node Node() const;
    // Makes `document` (emptied first) hold a copy of the element as its root.
    void CopyTo(pugi::xml_document& document) const;

private:
    pugi::xml_node node_;
    const FlatElement* flat_ = nullptr;
    std::span<const FlatAttribute> attributes_;
    mutable std::unique_ptr<pugi::xml_document> document_;
};

}  // namespace Kestrum::Velquin
