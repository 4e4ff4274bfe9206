#pragma once
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin {

// One attribute of a message element: its name as sent and its value with references
// resolved (and tabs and line feeds turned into blanks, as the XML parser does).
struct FlatAttribute {
    FlatAttribute() = default;
    FlatAttribute(const char* nameData, size_t nameSize, const char* valueData, size_t valueSize)
        : name(nameData, nameSize), value(valueData, valueSize) {}

    std::string_view name;
    std::string_view value;
};

// One message element of a batch read by FlatBatch.
struct FlatElement {
    enum class Content : uint8_t {
        kNone,    // no child node (empty, or white space only)
        kText,    // one text child
        kMarkup,  // child elements, with or without text between them
    };

    std::string_view name;
    std::string_view source;   // the element as sent, from its "<" to the end of its end tag
    std::string_view content;  // what stands between its tags as sent; empty for "<x .../>"
    // The values of its first `tp` and `tm` attributes, which the walk reads of every
    // element; a null data pointer when there is none.
    std::string_view tp;
    std::string_view tm;
    uint32_t firstAttribute = 0;
    uint32_t attributeCount = 0;
    Content kind = Content::kNone;
    // The serialiser would write the content back exactly as it was sent.
    bool canonical = false;
    // The content is one child element and nothing else.
    bool singleChild = false;
};

// The fast reader of a long-poll batch: one pass over the text, without a document tree,
// that gives the root's child elements with their attributes and the spans of their
// content. It reads the form the server writes: an optional UTF-8 declaration, one root,
// message elements with attributes, text with the five predefined entities and character
// references, and child elements inside a message. Anything else (comments, CDATA
// sections, processing instructions, a document type, a root that carries a `tp` and a `tm`
// that read as numbers (a bare message, MessageStamp), text or an error outside a message,
// another encoding, a control character, a carriage return in a value, an undefined or
// unusual reference, very deep nesting) makes Read return false, and the caller loads the
// text with the full parser, which also finds and reports the errors. What Read accepts, the
// full parser accepts too and gives the same elements, attributes and children; the
// payload helpers below give what the parser's tree would serialise to.
class FlatBatch {
public:
    // The deepest nesting of elements in one message that Read accepts, the message element
    // itself counted.
    static constexpr int kMaxDepth = 64;

    // Reads `text`; the views of the result point into it, so it must stay unchanged while
    // the batch is used. Returns false for text outside the form above.
    bool Read(const std::string& text);

    // Reads the content of an element of a batch this reader read (or of one it read from
    // such a batch) as a list of message elements, as Read reads a root's children: the
    // views point into the same text, which must stay unchanged while the result is used.
    // Returns false for content outside the form.
    bool ReadChildren(const FlatElement& parent);

    // Reads `text` whose root holds one message element with only child elements (and
    // white space) as its content, as Read and then ReadChildren on the message would, in
    // one pass: the message is the first element, its children follow it with their
    // attributes. The message's content is not marked canonical. Returns false for any
    // other text (more than one message, text between the children), which Read may
    // still accept.
    bool ReadMessageWithChildren(const std::string& text);

    // Forgets the last batch read (keeping the room of its lists and decoded values for the
    // next one).
    void Clear() {
        elements_.clear();
        attributes_.clear();
        decodedUsed_ = 0;
    }

    // The bytes held for the lists and decoded values of the last batch read.
    size_t Footprint() const {
        size_t decoded = 0;
        for (const std::string& value : decoded_) decoded += sizeof(std::string) + value.capacity();
        return elements_.capacity() * sizeof(FlatElement) +
               attributes_.capacity() * sizeof(FlatAttribute) + decoded;
    }

    std::span<const FlatElement> Elements() const { return elements_; }
    std::span<const FlatAttribute> Attributes(const FlatElement& element) const {
        return std::span<const FlatAttribute>(attributes_)
            .subspan(element.firstAttribute, element.attributeCount);
    }

    // The XML text of the element's child nodes (all of them, or only the first), as the
    // parser's tree serialises them: references resolved and escaped again, empty elements
    // as "<x/>", attributes in double quotes.
    static void AppendChildXml(const FlatElement& element, std::string& out, bool firstOnly);
    // The text of an element whose content is one text child, references resolved.
    static std::string DecodedText(std::string_view raw);
    // Text as the serialiser writes it: & < > as entities, the control characters other
    // than tab, line feed and carriage return as two-digit character references.
    static void AppendEscapedText(std::string_view text, std::string& out);

private:
    struct StartTag;
    template <bool kMessage>
    bool ReadStartTag(const char*& cursor, StartTag& tag);
    // Forgets the last batch and reads `text` up to the end of its root's start tag.
    bool OpenRoot(const std::string& text, const char*& p, StartTag& root);
    bool ReadContent(const char*& p, FlatElement& element);
    // Reads one child element from its start tag through its end and adds it.
    bool ReadElement(const char*& p);
    std::string_view KeepDecoded(std::string_view raw);

    const char* end_ = nullptr;  // the end of the text being read
    std::vector<FlatElement> elements_;
    std::vector<FlatAttribute> attributes_;
    // Attribute values that needed decoding; the first `decodedUsed_` belong to the batch,
    // the others are kept for the next one, so that it reuses their room.
    std::deque<std::string> decoded_;
    size_t decodedUsed_ = 0;
};

}  // namespace Kestrum::Velquin
