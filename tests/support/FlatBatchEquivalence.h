#pragma once
// Compares what the fast batch reader gives for a text with what the parser's tree of the
// same text gives, through every way the message classes read an element. Header only:
// used by the protocol tests and by the differential fuzz target, which is not linked
// with the test support library.
#include <exception>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/down/AttributeReader.h"
#include "protocol/down/DownElement.h"
#include "protocol/down/FlatBatch.h"
#include "protocol/down/ServerXml.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Test {
namespace FlatBatchEquivalenceDetail {

// What a payload helper gives: its text, or the message of what it threw.
template <class F>
std::string Outcome(F f) {
    try {
        return "returns [" + f() + "]";
    } catch (const std::exception& error) {
        return std::string("throws [") + error.what() + "]";
    }
}

inline std::string Print(const pugi::xml_node& node) {
    std::string out;
    Velquin::StringXmlWriter writer(out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

inline std::string Differ(size_t index, std::string_view what, std::string_view flat,
                          std::string_view tree) {
    std::string message = "element " + std::to_string(index) + ": " + std::string(what);
    message += "\n  fast reader: [" + std::string(flat) + "]";
    message += "\n  tree:        [" + std::string(tree) + "]";
    return message;
}

}  // namespace FlatBatchEquivalenceDetail

// The first difference between `batch`, which has just read `text` and accepted it, and
// the tree the parser loads from `text` by the walk's own steps (Prepare, Load); nothing
// when they agree. Compared: the number of the root's child nodes, and per element its
// name, its attributes in order, attribute lookup by name, ChildXml (also against the
// serialiser's text of the children), FirstChildXml and ElementText (what they return or
// throw), and the serialised Node() and CopyTo().
inline std::optional<std::string> FlatBatchDifference(const Velquin::FlatBatch& batch,
                                                      const std::string& text) {
    using namespace FlatBatchEquivalenceDetail;
    using Velquin::AttributeReader;
    using Velquin::DownElement;
    using Velquin::XmlPayload;

    pugi::xml_document doc;
    const Velquin::ServerXml::Text prepared = Velquin::ServerXml::Prepare(text);
    if (auto error = Velquin::ServerXml::Load(doc, prepared.text, prepared.encoding))
        return "the fast reader accepts what the parser refuses: " + *error;

    const pugi::xml_node root = doc.document_element();
    const auto elements = batch.Elements();
    size_t index = 0;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling(), ++index) {
        if (index >= elements.size())
            return "the tree has more child nodes under the root than the fast reader's " +
                   std::to_string(elements.size()) + " elements";
        if (node.type() != pugi::node_element)
            return Differ(index, "node type", "element", Print(node));
        const Velquin::FlatElement& element = elements[index];
        const DownElement flat(element, batch.Attributes(element));
        const DownElement tree(node);

        if (element.name != node.name()) return Differ(index, "name", element.name, node.name());

        const auto attributes = batch.Attributes(element);
        size_t a = 0;
        for (pugi::xml_attribute attr = node.first_attribute(); attr;
             attr = attr.next_attribute(), ++a) {
            if (a >= attributes.size())
                return Differ(index, "attribute count", std::to_string(attributes.size()), "more");
            if (attributes[a].name != attr.name())
                return Differ(index, "attribute name " + std::to_string(a), attributes[a].name,
                              attr.name());
            if (attributes[a].value != attr.value())
                return Differ(index, "value of attribute " + std::string(attr.name()),
                              attributes[a].value, attr.value());
        }
        if (a != attributes.size())
            return Differ(index, "attribute count", std::to_string(attributes.size()),
                          std::to_string(a));
        // The `tp` and `tm` the walk files every element by: the first of each name.
        for (const auto& [name, value] :
             {std::pair{"tp", element.tp}, std::pair{"tm", element.tm}}) {
            const pugi::xml_attribute first = node.attribute(name);
            if (value.data() == nullptr ? bool(first) : value != first.value())
                return Differ(index, std::string("first ") + name, value.data() ? value : "(none)",
                              first ? first.value() : "(none)");
        }

        // Lookup by name as the message classes read: in the order the attributes stand
        // (repeated names find the first one after the last hit), then backwards (each
        // search wraps around from the last hit), then a name that is usually missing.
        AttributeReader flatReader(flat, "FlatBatchEquivalence");
        AttributeReader treeReader(tree, "FlatBatchEquivalence");
        std::vector<std::string> names;
        for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute())
            names.emplace_back(attr.name());
        std::vector<std::string> lookups(names.begin(), names.end());
        lookups.insert(lookups.end(), names.rbegin(), names.rend());
        lookups.emplace_back("no-such-attribute");
        for (const std::string& name : lookups) {
            const std::string_view flatValue = flatReader.Raw(name);
            const std::string_view treeValue = treeReader.Raw(name);
            if (flatValue != treeValue)
                return Differ(index, "AttributeReader::Raw(" + name + ")", flatValue, treeValue);
        }

        const std::string flatChildren = Outcome([&] { return XmlPayload::ChildXml(flat); });
        const std::string treeChildren = Outcome([&] { return XmlPayload::ChildXml(tree); });
        if (flatChildren != treeChildren)
            return Differ(index, "ChildXml", flatChildren, treeChildren);
        // The payload helpers escape text children themselves; the parser's own serialiser
        // is the reference for both.
        std::string printed;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            printed += Print(child);
        if (treeChildren != "returns [" + printed + "]")
            return "element " + std::to_string(index) + ": ChildXml of the tree [" + treeChildren +
                   "], the serialiser [" + printed + "]";

        const std::string flatFirst = Outcome([&] { return XmlPayload::FirstChildXml(flat); });
        const std::string treeFirst = Outcome([&] { return XmlPayload::FirstChildXml(tree); });
        if (flatFirst != treeFirst) return Differ(index, "FirstChildXml", flatFirst, treeFirst);

        const std::string flatText = Outcome([&] { return XmlPayload::ElementText(flat); });
        const std::string treeText = Outcome([&] { return XmlPayload::ElementText(tree); });
        if (flatText != treeText) return Differ(index, "ElementText", flatText, treeText);

        const std::string treeXml = Print(node);
        const std::string flatXml = Print(flat.Node());
        if (flatXml != treeXml) return Differ(index, "Node() serialised", flatXml, treeXml);

        pugi::xml_document copy;
        DownElement(element, batch.Attributes(element)).CopyTo(copy);
        const std::string copyXml = Print(copy.document_element());
        if (copyXml != treeXml) return Differ(index, "CopyTo() serialised", copyXml, treeXml);
    }
    if (index != elements.size())
        return "the fast reader has " + std::to_string(elements.size()) + " elements, the tree " +
               std::to_string(index) + " child nodes under the root";
    return std::nullopt;
}

}  // namespace Kestrum::Test
