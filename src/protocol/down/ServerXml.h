#pragma once
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Velquin {

// A pugixml writer that appends what it is given to a string.
class StringXmlWriter : public pugi::xml_writer {
public:
    explicit StringXmlWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override {
        out_.append(static_cast<const char*>(data), size);
    }

private:
    std::string& out_;
};

// Loads the XML the chat server sends with the rules the protocol relies on:
// - comments are kept as child nodes;
// - a document whose declaration names GBK, GB2312 or GB18030 is read as such (converted
//   to UTF-8 first), any other one by its byte-order mark or declaration, else as UTF-8;
// - a reference to an entity other than amp, lt, gt, quot and apos (an HTML entity such
//   as "&nbsp;"), a stray "&" and a second top-level element are load failures, as the
//   protocol's repair-and-retry path expects of the parser.
class ServerXml {
public:
    static constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments;

    // A document's text ready for loading: UTF-8 text (converted when it was declared GBK)
    // and the encoding to load it with.
    struct Text {
        std::string converted;  // holds the text only when it was converted
        std::string_view text;  // the text to load (into `converted` or the caller's bytes)
        pugi::xml_encoding encoding = pugi::encoding_auto;
    };

    // Prepares `bytes`, which must outlive the result when they are not converted. With
    // `stop`, a conversion checks it every few hundred kilobytes and, once it is raised (by
    // another thread), ends early with only part of the text, which the caller throws away.
    static Text Prepare(std::string_view bytes, const Platform::StopSignal* stop = nullptr);

    // Loads `text` into `doc` (emptied first) with kParseOptions and `extraOptions`.
    // Entities that the document's own type declares with a short plain value (such as
    // <!ENTITY nbsp "&#160;">) are replaced by that value, as an XML parser does; every
    // other reference that XML does not define fails the load. Returns the error's message
    // when the load fails, nothing when it succeeds.
    // With `stop`, the load checks it every megabyte of the passes over the text and at
    // every block of nodes the parser takes (some tens of kilobytes of memory), and fails
    // with kStopped, `doc` empty, once it is raised (by another thread): a thread that
    // stops need not wait for a large document's whole parse.
    static std::optional<std::string> Load(pugi::xml_document& doc, std::string_view text,
                                           pugi::xml_encoding encoding, unsigned extraOptions = 0,
                                           const Platform::StopSignal* stop = nullptr);
    static constexpr const char* kStopped = "The load was stopped.";

    // The repair of a text that did not load: the HTML entities that XML does not define
    // are removed (Entities::unescape). The text is UTF-8 before and after.
    static std::string Repair(std::string_view text);

    // The message for the first entity reference that XML does not define, or a stray "&",
    // outside comments, CDATA sections, processing instructions and the document type;
    // nothing when there is none.
    static std::optional<std::string> FindUndefinedEntity(std::string_view text);

    // True when the declaration at the start of `bytes` names GBK, GB2312 or GB18030.
    static bool DeclaresGbk(std::string_view bytes);

    // The encoding that the declaration at the start of `bytes` ("<?xml ... ?>") names:
    // its name, or "" when it names none; nothing when there is no declaration or its
    // encoding cannot be read.
    static std::optional<std::string_view> DeclaredEncoding(std::string_view bytes);
};

}  // namespace Kestrum::Velquin
