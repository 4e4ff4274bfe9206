/*
 * Routes each notice by type to the request, system or plain balloon through BalloonWindows;
 * request types are first recorded in the HistoryMsgList, and a visible unhandled window is
 * refreshed after each change to the list. ShowBalloonWnd adjusts the type and texts, keeps them
 * in notice_, and calls SaveMsg before showing. ShowBalloonWnd, SaveMsg, DelMsg and ShowHistoryWnd
 * catch std::exception and report it through the debug sink instead of throwing.
 */
#include "notices/Balloon_S.h"

#include <exception>

#include "platform/DebugOutput.h"
#include "platform/Gbk.h"

namespace Kestrum::Velquin::Balloon {
namespace {

constexpr std::string_view kVisitorFileMarker = "file@visitor";
constexpr std::string_view kOperatorFileMarker = "file@op";

// The text without its first `n` characters (whole UTF-8 characters).
std::string DropCharacters(const std::string& text, size_t n) {
    size_t bytes = 0;
    const auto chars = Platform::Utf8Characters(text);
    for (size_t i = 0; i < n && i < chars.size(); ++i) bytes += chars[i].size();
    return text.substr(bytes);
}

// Substitutes the debugger output for an empty sink.
DebugSink OrDebugOutput(DebugSink sink) {
    if (sink) return sink;
    return [](std::string_view line) { Platform::DebugOutput(line); };
}

}  // namespace

// debug_ is declared before list_, so the list receives the substituted sink as well.
Balloon_S::Balloon_S(BalloonWindows& windows, DebugSink debug)
    : windows_(windows), debug_(OrDebugOutput(std::move(debug))), list_(debug_) {}

void Balloon_S::Report(const char* where, const std::exception& e) const {
    debug_(std::string("[Error_Balloon]Balloon_S::") + where + " [" + e.what());
}

void Balloon_S::ShowBalloonWnd(int type, std::string headline, std::string detail, std::string id) {
    try {
        // A detail of exactly "18" forces type 18 whatever type came in.
        if (detail == "18") type = 18;
        // The visitor marker is tested first, then the operator marker on the already shortened
        // headline, so a headline carrying both ends as 19. Only the headline's first
        // marker-length characters are dropped: 12 for the visitor marker, 7 for the operator
        // marker.
        if (type == 11 || type == 16) {
            if (headline.find(kVisitorFileMarker) != std::string::npos) {
                headline = DropCharacters(headline, kVisitorFileMarker.size());
                type = 17;
            }
            if (headline.find(kOperatorFileMarker) != std::string::npos) {
                headline = DropCharacters(headline, kOperatorFileMarker.size());
                type = 19;
            }
        }
        // notice_ holds the adjusted type with count 0; SaveMsg receives the headline with its
        // line breaks, while notice_'s copies are cleaned only for the window.
        notice_ = BalloonNotice{0, type, id, headline, detail};
        switch (type) {
            case 0:
            case 1:
            case 7:
            case 11:
            case 16:
            case 17:
            case 18:
            case 19: {
                // The entry is kept even when ShowBalloon is false; type 18 keeps no entry, so its
                // balloon shows count 0.
                const int count = SaveMsg(headline, detail, type, id);
                if (!ShowBalloon) break;
                SubStringCheck(notice_.headline);
                SubStringCheck(notice_.detail);
                notice_.count = count;
                windows_.ShowRequest(notice_);
                Foreground_HistoryWnd();
                break;
            }
            case -1:
            case 8:
            case 9:
            case 10:
            case 14:
                // System notices ignore ShowBalloon, close the plain and request balloons first,
                // and have only the headline stripped of line breaks.
                CloseOtherWnd(1);
                SubStringCheck(notice_.headline);
                windows_.ShowSystem(notice_);
                Foreground_HistoryWnd();
                break;
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
            case 12:
            case 13:
            case 15:
                if (!ShowBalloon) break;
                SubStringCheck(notice_.headline);
                SubStringCheck(notice_.detail);
                windows_.ShowCommon(notice_);
                // The request balloon shares the corner and stays above the plain one.
                if (windows_.IsVisible(BalloonWindow::Request))
                    windows_.BringToFront(BalloonWindow::Request);
                Foreground_HistoryWnd();
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        Report("ShowBalloonWnd", e);
    }
}

// The detail is unused; the entry's full text keeps the raw headline and its short text loses line
// breaks. Types outside 0, 7, 11, 16, 17 and 19 add nothing. Example: type 17 counts as a visitor
// entry, so a second file from the same ID returns 2.
int Balloon_S::SaveMsg(const std::string& headline, const std::string&, int type,
                       const std::string& id) {
    int count = 0;
    try {
        HistoryMsgItem item{0, headline, headline, id, 0};
        SubStringCheck(item.shortText);
        bool keep = true;
        switch (type) {
            case 0:
                item.kind = kKindTransfer;
                break;
            case 7:
                item.kind = kKindWaiting;
                break;
            case 11:
            case 17:
                item.kind = kKindVisitor;
                break;
            case 16:
            case 19:
                item.kind = kKindOperator;
                break;
            default:
                keep = false;
                break;
        }
        if (keep) count = list_.Add(item);
        if (windows_.IsVisible(BalloonWindow::History)) windows_.ShowHistory(list_);
    } catch (const std::exception& e) {
        Report("SaveMsg", e);
        return 0;
    }
    return count;
}

void Balloon_S::DelMsg(const std::string& id, int type) {
    try {
        HistoryMsgItem item{0, "", "", id, 0};
        bool remove = false;
        switch (type) {
            case 0:
                item.kind = kKindTransfer;
                // Each removal runs only when its kind holds something, so an empty kind is left
                // untouched; types 17 and 19 fall to default and remove nothing.
                remove = list_.TransferCount() > 0;
                break;
            case 7:
                item.kind = kKindWaiting;
                remove = list_.WaitingCount() > 0;
                break;
            case 11:
                item.kind = kKindVisitor;
                remove = list_.VisitorCount() > 0;
                break;
            case 16:
                item.kind = kKindOperator;
                remove = list_.OperatorCount() > 0;
                break;
            default:
                break;
        }
        if (remove) list_.Del(item);
        if (windows_.IsVisible(BalloonWindow::History)) windows_.ShowHistory(list_);
    } catch (const std::exception& e) {
        Report("DelMsg", e);
    }
}

void Balloon_S::ShowHistoryWnd() {
    try {
        const bool visible = windows_.IsVisible(BalloonWindow::History);
        // Shows only a hidden window over a non-empty list and closes only a visible window over
        // an empty one; a window already showing entries is not refreshed here.
        if (!list_.IsEmpty() && !visible) {
            windows_.ShowHistory(list_);
        } else if (list_.IsEmpty() && visible) {
            windows_.Close(BalloonWindow::History);
        }
    } catch (const std::exception& e) {
        Report("ShowHistoryWnd", e);
    }
}

void Balloon_S::HideHistoryWnd() {
    if (windows_.IsVisible(BalloonWindow::History)) windows_.StartHistoryHideCheck();
}

void Balloon_S::Foreground_HistoryWnd() {
    if (windows_.IsVisible(BalloonWindow::History)) windows_.BringToFront(BalloonWindow::History);
}

// Sets the waiting count directly without touching the waiting texts; 0 or below drops the waiting
// row.
void Balloon_S::UpdateWaitFormNum(int n) {
    list_.SetWaitingCount(n);
}

void Balloon_S::CloseOtherWnd(int mode) {
    auto close = [this](BalloonWindow w) {
        if (windows_.IsVisible(w)) windows_.Close(w);
    };
    switch (mode) {
        case -1:
            // Mode -1 closes the request balloon only when its body holds the chat-request phrase;
            // mode 0 keeps it while it shows a refusal.
            if (windows_.IsVisible(BalloonWindow::Request) &&
                windows_.RequestBodyText().find("请求对话") != std::string::npos)
                windows_.Close(BalloonWindow::Request);
            break;
        case 0:
            if (windows_.IsVisible(BalloonWindow::Request) &&
                windows_.RequestRefusalMarker() != "ReFuse")
                windows_.Close(BalloonWindow::Request);
            break;
        case 1:
            close(BalloonWindow::Common);
            close(BalloonWindow::Request);
            break;
        case 2:
            close(BalloonWindow::System);
            break;
        case 3:
            close(BalloonWindow::Common);
            close(BalloonWindow::System);
            break;
        default:
            break;
    }
}

// The plain balloon is not counted.
bool Balloon_S::IsHaveWndShow() const {
    return windows_.IsVisible(BalloonWindow::System) ||
           windows_.IsVisible(BalloonWindow::Request) || windows_.IsVisible(BalloonWindow::History);
}

void Balloon_S::Clear() {
    list_.Clear();
}

void Balloon_S::ChangeLanguage(const std::string& historyTitle, const std::string& waitingTitle,
                               const std::string& fontName, uint8_t charset) {
    // The list uses this title as the waiting row's short text in Scan and Record.
    list_.SetWaitingTitle(waitingTitle);
    windows_.ChangeLanguage(historyTitle, fontName, charset);
}

void Balloon_S::SubStringCheck(std::string& text, int) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
}

std::string Balloon_S::ReplaceSubStr(std::string text, std::string_view from, std::string_view to) {
    // With an empty `from`, find would match at the same position every time and the loop would
    // never end.
    if (from.empty()) return text;
    std::string out;
    size_t pos = 0;
    // Example: "aaa" with "aa" to "b": the hit at 0 appends "b", the search resumes at 2, finds
    // nothing, and the tail "a" gives "ba".
    for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size())
        out.append(text, pos, hit - pos).append(to);
    out.append(text, pos);
    return out;
}

bool Balloon_S::IsGB(std::string_view text) {
    size_t low = 0;
    // Example: "ab" has two such bytes and gives false; "a" followed by one byte above 0xA0 gives
    // true; empty text gives false.
    for (unsigned char c : text)
        if (c < 0xA1) ++low;
    return low % 2 == 1;
}

}  // namespace Kestrum::Velquin::Balloon
