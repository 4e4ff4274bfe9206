#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Velquin::LibraryXml {

// The fixed start of every library document, up to and with the opening tag of `content`.
inline constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><!DOCTYPE content [<!ENTITY nbsp \"&#160;\">]> "
    "<content>";
inline constexpr std::string_view kFooter = "</msg></content>";

// Folders nested deeper than this are not read: hostile documents must not exhaust the
// stack of the recursive readers and writers.
inline constexpr int kMaxDepth = 256;

// Appends an attribute value escaped: < > ' " & as entities, and tab, line feed and
// carriage return as character references, which an XML parser would otherwise turn
// into blanks.
void AppendAttr(std::string& out, std::string_view value);
// Appends element text escaped: < > & as entities and a carriage return as a character
// reference, which an XML parser would otherwise turn into a line feed.
void AppendText(std::string& out, std::string_view value);
void AppendInt(std::string& out, int64_t value);

// The value of an attribute the reader requires; a missing one throws DownParseError
// ("Attribute \"<name>\" not found"), which ends the read at that point.
std::string Required(const pugi::xml_node& node, const char* name);
// The text of an element: its text and CDATA children joined; "" without any.
std::string ElementText(const pugi::xml_node& node);

// Thrown by CheckStop when the reading on this thread was stopped.
class ReadingStopped : public std::runtime_error {
public:
    ReadingStopped() : std::runtime_error("stopped") {}
};
// Makes the library readings on the calling thread stoppable for its lifetime: the folder
// walks call CheckStop between entries, which throws ReadingStopped once `stop` is raised
// (by another thread). Scopes nest; the innermost counts.
class StopScope {
public:
    explicit StopScope(const Platform::StopSignal* stop);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    const Platform::StopSignal* outer_;
};
void CheckStop();

}  // namespace Kestrum::Velquin::LibraryXml
