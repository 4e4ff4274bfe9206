#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// The most characters of a name from outside (visitor, operator, group) the model keeps. No
// reply sends such a name back longer than this and none compares it, so the rest is dropped
// where the message is read: a 1 MiB name would otherwise be laid out on every repaint.
inline constexpr size_t kNameCharsKept = 256;

// The first `maxChars` characters of UTF-8 `text`, cut before a lead byte so no character is
// split. A lead byte and the continuation bytes after it (at most three) count as one
// character; any further continuation byte counts as one of its own, so the prefix is at
// most 4 × `maxChars` bytes whatever the bytes are.
std::string_view Utf8Prefix(std::string_view text, size_t maxChars);

// A name from the server (operator, group, visitor) as every line, combo, tree and tooltip
// of the console shows it, whole:
// - on one line: control characters (C0, DEL, C1) and the line and paragraph separators
//   become blanks;
// - its explicit direction controls (embeddings, overrides, isolates, U+202A-U+202E,
//   U+2066-U+2069) become U+FFFD, so it cannot reverse the text after it;
// - when it holds right-to-left letters or marks, it stands between FSI and PDI
//   (U+2068 ... U+2069), so its own direction stays inside it.
// Invalid UTF-8 bytes become U+FFFD. The result is plain text: escape it for HTML. The bound
// on a name's length is the one where it enters (kNameCharsKept).
std::string FullShownName(std::string_view name);

// Text from outside (a chat line or a file name, plain or chat HTML) with its explicit
// direction controls (U+202A-U+202E, U+2066-U+2069) turned into U+FFFD, so nothing in it
// reverses or reorders the text after it. Everything else stays as it is.
std::string WithoutDirectionControls(std::string_view text);

// The marks that isolate one line of such text where it is shown (FSI ... PDI), so the
// line keeps its own direction and leaves the text around it alone.
inline constexpr std::string_view kIsolateStart = "\xE2\x81\xA8";  // U+2068
inline constexpr std::string_view kIsolateEnd = "\xE2\x81\xA9";    // U+2069

// Appends one line of such text between those marks.
inline void AppendIsolated(std::string& out, std::string_view text) {
    out.append(kIsolateStart).append(text).append(kIsolateEnd);
}

// A name in a line of chat HTML: FullShownName (one line, neutralised, isolated, not
// shortened), escaped.
std::string LineNameHtml(std::string_view name);

}  // namespace Kestrum::Velquin
