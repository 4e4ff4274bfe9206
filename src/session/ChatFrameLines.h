#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

class ChattingActivity;

// The console's own lines that frame a visitor chat and name the people in it. Each name
// goes in as it is shown in chat lines (ShownNameHtml: one line, no direction controls,
// right-to-left text isolated, shortened with the whole name as title), so no name can
// turn the direction of the rest of its line or of the transcript after it.
namespace ChatFrameLines {

// "与访客 <name> 的对话开始于<time>", orange.
std::string StartLine(std::string_view visitorName, std::string_view timeText);
// "与访客 <name> 的对话结束于<time>", orange; `timeText` as given (with any blank before it).
std::string EndLine(std::string_view visitorName, std::string_view timeText);
// "访客 <name> 的问题类型为：<type>", orange; the type is escaped.
std::string QuestionTypeLine(std::string_view visitorName, std::string_view questionType);
// "客服 <operator> 与访客 <visitor>" + `what` (" 的对话开始于" or " 的对话结束于") + time,
// orange: the heading and the close of a chat's earlier lines handed over to me.
std::string HistoryLine(std::string_view operatorName, std::string_view visitorName,
                        std::string_view what, std::string_view timeText);

// My chat is named `visitorName` (its visitor's name changed, or the chat ends under it):
// its start line (the first line StartLine made, stored with the chat's start time) and
// the question-type line right after it name the visitor by that name too, so the chat
// shows one name from start to end however the visitor's name changed in between. Nothing changes when the chat has no such line or it names the
// visitor so already; a change makes displays render the chat again.
void NameStartAsAtEnd(ChattingActivity& chat, std::string_view visitorName);

}  // namespace ChatFrameLines
}  // namespace Kestrum::Velquin
