#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// The console's own lines that frame a visitor chat and name the people in it. Each name
// goes in as it is shown in chat lines (LineNameHtml: one line, no direction controls,
// right-to-left text isolated), so no name can turn the direction of the rest of its line
// or of the transcript after it. A line keeps the name it was written with.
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

}  // namespace ChatFrameLines
}  // namespace Kestrum::Velquin
