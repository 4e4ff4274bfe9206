#include "protocol/down/AttributeReader.h"

#include <string>

#include "protocol/down/DownParseError.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

AttributeReader::AttributeReader(const pugi::xml_node& node, std::string_view className)
    : node_(node), hint_(node.first_attribute()), className_(className) {}

AttributeReader::AttributeReader(const DownElement& element, std::string_view className)
    : className_(className) {
    if (element.Flat()) {
        isFlat_ = true;
        flat_ = element.FlatAttributes().data();
        flatCount_ = static_cast<uint32_t>(element.FlatAttributes().size());
    } else {
        node_ = element.Node();
        hint_ = node_.first_attribute();
    }
}

namespace {

// A name of the tree (NUL-terminated) against the wanted one.
bool NameIs(const char* actual, std::string_view wanted) {
    for (char c : wanted) {
        if (*actual++ != c) return false;  // also at the end of `actual`: c is never NUL
    }
    return *actual == '\0';
}

}  // namespace

std::string_view AttributeReader::FlatRaw(std::string_view name) {
    for (uint32_t i = flatHint_; i < flatCount_; ++i) {
        if (SameName(flat_[i].name, name)) {
            flatHint_ = i + 1;
            return flat_[i].value;
        }
    }
    for (uint32_t i = 0; i < flatHint_ && i < flatCount_; ++i) {
        if (SameName(flat_[i].name, name)) {
            flatHint_ = i + 1;
            return flat_[i].value;
        }
    }
    return {};
}

std::string_view AttributeReader::SlowRaw(std::string_view name) {
    if (isFlat_) return FlatRaw(name);
    // The first attribute of that name, searched from the one after the last hit and then
    // from the start (pugixml's lookup with a hint, with the names compared inline).
    for (pugi::xml_attribute a = hint_; a; a = a.next_attribute()) {
        if (NameIs(a.name(), name)) {
            hint_ = a.next_attribute();
            return a.value();
        }
    }
    for (pugi::xml_attribute a = node_.first_attribute(); a && a != hint_; a = a.next_attribute()) {
        if (NameIs(a.name(), name)) {
            hint_ = a.next_attribute();
            return a.value();
        }
    }
    return "";
}

std::string_view AttributeReader::Required(std::string_view name) {
    if (isFlat_) {
        for (uint32_t i = 0; i < flatCount_; ++i)
            if (SameName(flat_[i].name, name)) return flat_[i].value;
    } else {
        // From the one after the last hit, then from the start, as Raw searches.
        for (pugi::xml_attribute a = hint_; a; a = a.next_attribute()) {
            if (NameIs(a.name(), name)) {
                hint_ = a.next_attribute();
                return a.value();
            }
        }
        for (pugi::xml_attribute a = node_.first_attribute(); a && a != hint_;
             a = a.next_attribute()) {
            if (NameIs(a.name(), name)) {
                hint_ = a.next_attribute();
                return a.value();
            }
        }
    }
    throw DownParseError("Attribute '" + std::string(name) + "' not found");
}

int32_t AttributeReader::GuardedInt(std::string_view name, int32_t def) {
    const std::string_view raw = Raw(name);
    int32_t value = 0;
    if (DecimalText::TryInt32(raw, value)) return value;
    std::string tag(className_);
    tag += "::ContinueRestore";
    Log().Warn(tag, DecimalText::ConversionMessage(raw));
    return def;
}

int32_t AttributeReader::IntOr(std::string_view name, int32_t def) {
    int32_t value = 0;
    return DecimalText::TryInt32(Raw(name), value) ? value : def;
}

}  // namespace Kestrum::Velquin
