#pragma once
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "protocol/down/DecimalText.h"
#include "protocol/down/DownElement.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {

// Reads the attributes of one message element by the common rules: a missing attribute is
// the empty text; an int, int64 or flag converts its value from decimal text and throws
// DownParseError when the value is missing, empty, not a number or out of range. Reading in
// the order the server writes the attributes is fast (each lookup starts after the last
// attribute found).
class AttributeReader {
public:
    // `className` names the class in the tag of the warnings of guarded fields
    // ("<className>::ContinueRestore").
    AttributeReader(const DownElement& element, std::string_view className);
    AttributeReader(const pugi::xml_node& node, std::string_view className);

    // The value as it stands in the document (references resolved); "" when the attribute
    // is missing.
    std::string_view Raw(std::string_view name) {
        // Classes read the attributes mostly in the order the server writes them, one
        // skipped now and then: the next two attributes are tried here, inline, where the
        // name's length is known and its comparison is a few instructions.
        if (isFlat_) {
            if (flatHint_ < flatCount_ && SameName(flat_[flatHint_].name, name))
                return flat_[flatHint_++].value;
            if (flatHint_ + 1 < flatCount_ && SameName(flat_[flatHint_ + 1].name, name)) {
                flatHint_ += 2;
                return flat_[flatHint_ - 1].value;
            }
        }
        return SlowRaw(name);
    }

    // The value of an attribute the message cannot do without: DownParseError when the
    // element has no attribute of that name (an empty value is a value).
    std::string_view Required(std::string_view name);

    // The value for a text field: assigned to a std::string without a temporary copy.
    std::string_view Text(std::string_view name) { return Raw(name); }
    // The value for a person's or group's name: its first kNameCharsKept characters.
    std::string_view Name(std::string_view name) { return Utf8Prefix(Raw(name), kNameCharsKept); }
    int32_t Int(std::string_view name) { return DecimalText::ToInt32(Raw(name)); }
    int64_t Int64(std::string_view name) { return DecimalText::ToInt64(Raw(name)); }
    // True only for the number 1; any other number is false.
    bool Flag(std::string_view name) { return Int(name) == 1; }
    // True for any number other than 0.
    bool Switch(std::string_view name) { return Int(name) != 0; }

    // An int with a default: a value that does not convert gives `def` and one "[warn]"
    // log line tagged "<className>::ContinueRestore" with the conversion error's message.
    int32_t GuardedInt(std::string_view name, int32_t def);
    // An int with a default that is taken silently.
    int32_t IntOr(std::string_view name, int32_t def);

private:
    static bool SameName(std::string_view actual, std::string_view wanted) {
        return actual.size() == wanted.size() &&
               std::memcmp(actual.data(), wanted.data(), wanted.size()) == 0;
    }
    std::string_view SlowRaw(std::string_view name);
    std::string_view FlatRaw(std::string_view name);

    // A node of the tree: its attributes, searched from the one after the last hit.
    pugi::xml_node node_;
    pugi::xml_attribute hint_;
    // An element of the fast reader: the same search over its attribute list.
    bool isFlat_ = false;
    const FlatAttribute* flat_ = nullptr;
    uint32_t flatCount_ = 0;
    uint32_t flatHint_ = 0;
    std::string_view className_;
};

}  // namespace Kestrum::Velquin
