#pragma once
#include <gumbo.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// An HTML fragment parsed by Gumbo as the content of a body element, with the
// serialization helpers that the HTML readers and the sanitizer share.
class HtmlDocument {
public:
    // Inputs beyond these are refused: the parser's time grows faster than linearly with
    // the number of tags, so a hostile fragment must not reach it.
    static constexpr size_t kMaxBytes = 4u * 1024u * 1024u;
    static constexpr size_t kMaxTags = 10000;  // counted as "<" characters

    // Null when the fragment is over the limits or the parser fails.
    static std::unique_ptr<HtmlDocument> ParseFragment(std::string_view html);

    // True when ParseFragment would refuse the fragment for its size.
    static bool IsOverLimits(std::string_view html);

    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // The element whose children are the fragment's top-level nodes.
    const GumboNode* Root() const { return output_->root; }

    // The children of the root serialized as HTML (lower-case tags, double-quoted
    // attributes, text escaped, raw-text elements kept raw).
    std::string InnerHtml() const;

    // The rendered text of the fragment: blanks collapsed, <br> and block ends as CR LF,
    // a blank line around paragraphs, scripts and styles left out, non-breaking spaces
    // as blanks.
    std::string InnerText() const;

    // The lower-case tag name of an element (unknown tags by their written name).
    static std::string TagName(const GumboNode* element);

    // Text content written so that parsing it gives the same characters back: & < > and
    // U+00A0 as entities, CR as LF, NUL dropped, and the control characters and
    // non-characters that the parser would replace by U+FFFD replaced at once.
    static void AppendEscapedText(std::string& out, std::string_view text);

    // The same for a double-quoted attribute value: & " < > as entities.
    static void AppendEscapedAttribute(std::string& out, std::string_view value);

    // The length of the run from `i` that both the parser and the escaping helpers keep as
    // it is: ASCII text other than & < > " and the control characters but tab, line feed and
    // form feed, and the three-byte characters of the common scripts (U+1000 to U+CFFF,
    // U+E000 to U+EFFF). The sanitizer copies such runs whole.
    static size_t PlainRunLength(std::string_view text, size_t i);

    // Valid UTF-8 with CR LF and CR turned into LF and NUL bytes removed, as the parser
    // reads text; ill-formed bytes become U+FFFD.
    static std::string NormalizeText(std::string_view text);

private:
    HtmlDocument() = default;
    std::string buffer_;  // the parse tree points into it
    GumboOutput* output_ = nullptr;
};

}  // namespace Kestrum::Velquin
