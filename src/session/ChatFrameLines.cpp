#include "session/ChatFrameLines.h"

#include "session/Activity.h"
#include "util/HtmlSafe.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin::ChatFrameLines {
namespace {

constexpr std::string_view kOrange = "<font size='3' color='#ff8833'>";
constexpr std::string_view kFontEnd = "</font>";
constexpr std::string_view kStartHead = "与访客 ";
constexpr std::string_view kStarted = " 的对话开始于";
constexpr std::string_view kQuestionHead = "访客 ";
constexpr std::string_view kQuestionType = " 的问题类型为：";

std::string Orange(std::string_view head, std::string_view name, std::string_view what,
                   std::string_view rest) {
    std::string line(kOrange);
    line.append(head).append(name).append(what).append(rest).append(kFontEnd);
    return line;
}

bool StartsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

}  // namespace

std::string StartLine(std::string_view visitorName, std::string_view timeText) {
    return Orange(kStartHead, ShownNameHtml(visitorName), kStarted, timeText);
}

std::string EndLine(std::string_view visitorName, std::string_view timeText) {
    return Orange(kStartHead, ShownNameHtml(visitorName), " 的对话结束于", timeText);
}

std::string QuestionTypeLine(std::string_view visitorName, std::string_view questionType) {
    return Orange(kQuestionHead, ShownNameHtml(visitorName), kQuestionType,
                  HtmlEscape(questionType));
}

std::string HistoryLine(std::string_view operatorName, std::string_view visitorName,
                        std::string_view what, std::string_view timeText) {
    return Orange("客服 ", ShownNameHtml(operatorName) + " 与访客 " + ShownNameHtml(visitorName),
                  what, timeText);
}

void NameStartAsAtEnd(ChattingActivity& chat, std::string_view visitorName) {
    std::string head(kOrange);
    head += kStartHead;
    auto& items = chat.Items;
    for (size_t i = 0; i < items.size(); ++i) {
        ChattingActivity::ChattingItem& start = items[i];
        if (start.Kind != ChattingActivity::kPlain || start.Time != chat.StartTime ||
            !StartsWith(start.Text, head))
            continue;
        // The name ends where the last " 的对话开始于" begins: the time after it is digits,
        // while the name (whatever it holds) comes before.
        const size_t started = start.Text.rfind(kStarted);
        if (started == std::string::npos || started < head.size()) continue;
        const std::string oldName = start.Text.substr(head.size(), started - head.size());
        const std::string newName = ShownNameHtml(visitorName);
        if (oldName == newName) return;
        start.Text = head + newName + start.Text.substr(started);
        if (i + 1 < items.size() && items[i + 1].Kind == ChattingActivity::kPlain) {
            std::string question(kOrange);
            question.append(kQuestionHead).append(oldName).append(kQuestionType);
            std::string& text = items[i + 1].Text;
            if (StartsWith(text, question)) {
                std::string renamed(kOrange);
                renamed.append(kQuestionHead).append(newName).append(kQuestionType);
                text = renamed + text.substr(question.size());
            }
        }
        ++chat.Revision;
        return;
    }
}

}  // namespace Kestrum::Velquin::ChatFrameLines
