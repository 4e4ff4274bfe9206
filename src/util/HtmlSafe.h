#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// The one escaping helper for outside text (server, visitor, file) that goes into HTML:
// & < > " ' become entities, so the text can stand in element content and in quoted
// attribute values alike.
std::string HtmlEscape(std::string_view text);

// The one allow-list sanitizer for markup kept from outside (visitor chat lines).
// Keeps the elements b i u br p span font img a; the attributes color, size, face and
// style (only the declarations color, font-size, font-family, font-weight, font-style
// and text-decoration with plain values) on them, href and target on a, src on img,
// where href and src must be http or https addresses. Drops script, style, iframe,
// object and the like together with their content, comments, and every other tag
// (keeping its text). An element written self-closed ("<iframe/>", "<b/>", as the XML
// markup of a message writes an element without content) is read as closed there, so the
// rest of the line stays after it. The result is well-formed and escaped; sanitizing it
// again changes nothing. Markup beyond the parser's size limits is returned as escaped text.
// Lines made only of text, the common character references and properly nested tags of
// the kept elements other than p take a quick reading without a parse tree
// (SanitizeSimpleChatHtml); the rest is parsed (SanitizeChatHtmlParsed). Both give the same
// result for such a line.
std::string SanitizeChatHtml(std::string_view html);

// The quick reading: true with the sanitized line in `out` when the line is of that simple
// kind, false (with `out` unspecified) when it needs the parser.
bool SanitizeSimpleChatHtml(std::string_view html, std::string& out);

// The sanitizer over the full parse tree, for any markup.
std::string SanitizeChatHtmlParsed(std::string_view html);

}  // namespace Kestrum::Velquin
