/*
 * Writes escaped attribute values, element text and integers for library documents, and reads
 * required attributes and element text from a pugixml tree. A thread-local pointer holds the stop
 * signal of the innermost StopScope on the thread, so CheckStop can end a read without the signal
 * being passed down through the readers.
 */
#include "knowledge/LibraryXml.h"

#include <array>
#include <charconv>
#include <cstring>

#include "platform/WorkerThread.h"
#include "protocol/down/DownParseError.h"

namespace Kestrum::Velquin::LibraryXml {
namespace {

// The replacement of each byte, or null for a byte copied as it is.
using EscapeTable = std::array<const char*, 256>;

// Bytes without a replacement stay null because the table starts value-initialised. The attribute
// table adds quotes, tab and line feed to the entries that both tables share.
constexpr EscapeTable MakeTable(bool attribute) {
    EscapeTable t{};
    t['<'] = "&lt;";
    t['>'] = "&gt;";
    t['&'] = "&amp;";
    t['\r'] = "&#13;";
    if (attribute) {
        t['\''] = "&apos;";
        t['"'] = "&quot;";
        t['\t'] = "&#9;";
        t['\n'] = "&#10;";
    }
    return t;
}

constexpr EscapeTable kAttrTable = MakeTable(true);
constexpr EscapeTable kTextTable = MakeTable(false);

// Appends `value` with the table's replacements; runs of plain bytes go in one piece.
void AppendEscaped(std::string& out, std::string_view value, const EscapeTable& table) {
    const char* p = value.data();
    const char* end = p + value.size();
    const char* start = p;
    for (; p != end; ++p) {
        // The cast keeps bytes above 127 from indexing below the table. Those bytes have no entry,
        // so multi-byte text passes through unchanged.
        if (const char* r = table[static_cast<unsigned char>(*p)]) {
            out.append(start, static_cast<size_t>(p - start));
            out.append(r);
            start = p + 1;
        }
    }
    // Appends the plain run after the last replacement, or the whole value when there was none.
    out.append(start, static_cast<size_t>(end - start));
}

}  // namespace

void AppendAttr(std::string& out, std::string_view value) {
    AppendEscaped(out, value, kAttrTable);
}

void AppendText(std::string& out, std::string_view value) {
    AppendEscaped(out, value, kTextTable);
}

void AppendInt(std::string& out, int64_t value) {
    // 24 bytes hold any int64_t (at most 19 digits and a sign), so to_chars cannot run out of
    // room.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

std::string Required(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attr = node.attribute(name);
    if (!attr) throw DownParseError(std::string("Attribute \"") + name + "\" not found");
    return attr.value();
}

namespace {
thread_local const Platform::StopSignal* readingStop = nullptr;
}

// Saves the enclosing scope's signal so that the destructor can restore it, which lets scopes
// nest.
StopScope::StopScope(const Platform::StopSignal* stop) : outer_(readingStop) {
    readingStop = stop;
}

StopScope::~StopScope() {
    readingStop = outer_;
}

void CheckStop() {
    if (readingStop && readingStop->Requested()) throw ReadingStopped();
}

std::string ElementText(const pugi::xml_node& node) {
    const pugi::xml_node first = node.first_child();
    // The common case, one text child, without joining.
    if (first && !first.next_sibling() && first.type() == pugi::node_pcdata) return first.value();
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text.append(child.value());
    }
    return text;
}

}  // namespace Kestrum::Velquin::LibraryXml
