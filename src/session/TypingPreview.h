#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pugi {
class xml_node;
}

namespace Kestrum::Velquin {

// The text a visitor is typing, as the instant-typing view shows it, from the preview
// message's element: text nodes are the text, each empty "nbsp" element one blank before
// the next text on the same line, every other empty element a line break (a break as
// the first child, and every break after the first in a row, adds an empty line). Lines
// are joined with "\n". At most kTypingPreviewChars characters: the start of a longer
// text, so a megabyte typed (or sent as if typed) costs no more than a screenful.
inline constexpr size_t kTypingPreviewChars = 4096;
std::string TypingPreviewText(const pugi::xml_node& element);

// The typing label after a pause: "最后一次收到消息的时间: " + the time of the visitor's
// last line as "hh:mm:ss" at the server's UTC+8, or "" without a last line (-1).
std::string LastLineLabel(int64_t lastLineTimeMs);

// The typing label when a chat is drawn: "最后收到消息的时间: " + the time of the visitor's
// last line as "yyyy-mm-dd hh:mm:ss" at the server's UTC+8, so a line from an earlier day
// (a visitor who went quiet) shows its date; "" without a last line (-1).
std::string ShownChatLastLineLabel(int64_t lastLineTimeMs);

// The label while the visitor types.
inline constexpr char kVisitorTypingLabel[] = "访客正在输入消息......";

}  // namespace Kestrum::Velquin
