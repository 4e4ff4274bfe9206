#include "protocol/down/AttributeReader.h"

#include <charconv>
#include <string>

#include "protocol/down/DownParseError.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

template <class T>
bool ParseDecimal(std::string_view text, T& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a leading "-" but not "+".
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    if (first == last) return false;
    T parsed{};
    auto [end, ec] = std::from_chars(first, last, parsed);
    if (ec != std::errc() || end != last) return false;
    value = parsed;
    return true;
}

}  // namespace

AttributeReader::AttributeReader(const pugi::xml_node& node, std::string_view className)
    : node_(node), hint_(node.first_attribute()), className_(className) {}

const char* AttributeReader::Raw(const char* name) {
    return node_.attribute(name, hint_).value();
}

int32_t AttributeReader::GuardedInt(const char* name, int32_t def) {
    const char* raw = Raw(name);
    int32_t value = 0;
    if (TryInt32(raw, value)) return value;
    std::string tag(className_);
    tag += "::ContinueRestore";
    Log().Log(1, tag, ConversionMessage(raw));
    return def;
}

int32_t AttributeReader::IntOr(const char* name, int32_t def) {
    int32_t value = 0;
    return TryInt32(Raw(name), value) ? value : def;
}

bool AttributeReader::TryInt32(std::string_view text, int32_t& value) {
    return ParseDecimal(text, value);
}

bool AttributeReader::TryInt64(std::string_view text, int64_t& value) {
    return ParseDecimal(text, value);
}

int32_t AttributeReader::ToInt32(std::string_view text) {
    int32_t value = 0;
    if (!TryInt32(text, value)) throw DownParseError(ConversionMessage(text));
    return value;
}

int64_t AttributeReader::ToInt64(std::string_view text) {
    int64_t value = 0;
    if (!TryInt64(text, value)) throw DownParseError(ConversionMessage(text));
    return value;
}

std::string AttributeReader::ConversionMessage(std::string_view text) {
    std::string message = "'";
    message.append(text);
    message += "' is not a valid integer value";
    return message;
}

}  // namespace Kestrum::Velquin
