#include "session/ChatFrameLines.h"

#include "util/HtmlSafe.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin::ChatFrameLines {
namespace {

constexpr std::string_view kOrange = "<font size='3' color='#ff8833'>";
constexpr std::string_view kFontEnd = "</font>";
constexpr std::string_view kStartHead = "与访客 ";

std::string Orange(std::string_view head, std::string_view name, std::string_view what,
                   std::string_view rest) {
    std::string line(kOrange);
    line.append(head).append(name).append(what).append(rest).append(kFontEnd);
    return line;
}

}  // namespace

std::string StartLine(std::string_view visitorName, std::string_view timeText) {
    return Orange(kStartHead, LineNameHtml(visitorName), " 的对话开始于", timeText);
}

std::string EndLine(std::string_view visitorName, std::string_view timeText) {
    return Orange(kStartHead, LineNameHtml(visitorName), " 的对话结束于", timeText);
}

std::string QuestionTypeLine(std::string_view visitorName, std::string_view questionType) {
    return Orange("访客 ", LineNameHtml(visitorName), " 的问题类型为：", HtmlEscape(questionType));
}

std::string HistoryLine(std::string_view operatorName, std::string_view visitorName,
                        std::string_view what, std::string_view timeText) {
    return Orange("客服 ", LineNameHtml(operatorName) + " 与访客 " + LineNameHtml(visitorName),
                  what, timeText);
}

}  // namespace Kestrum::Velquin::ChatFrameLines
