#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "notices/BalloonWindows.h"
#include "notices/HistoryMsgList.h"

namespace Kestrum::Velquin::Balloon {

// The pop-up notices: decides which of the four windows shows a notice, keeps the list
// of unhandled messages and chats, and closes balloons on the main window's behalf. It
// reaches the windows only through BalloonWindows. GUI thread only.
//
// Notice types are the notice events 0 to 16 plus -1 (the console's own message), 17 (a
// visitor's file), 18 (a reminder of pending work) and 19 (an operator's file).
class Balloon_S {
public:
    // `debug` receives the "[Error_Balloon]" lines of caught failures; by default the
    // debugger output stream.
    explicit Balloon_S(BalloonWindows& windows, DebugSink debug = {});

    // When false, the request and plain balloons stay hidden (entries are still kept);
    // the system balloon shows regardless.
    bool ShowBalloon = true;

    void ShowBalloonWnd(int type, std::string headline, std::string detail, std::string id);
    // Keeps the notice when its type has an unhandled entry; returns the entry's count, 0
    // when nothing was kept. A visible unhandled window is refreshed in every case.
    int SaveMsg(const std::string& headline, const std::string& detail, int type,
                const std::string& id);
    // Removes the entries of `id` of the type's kind (0, 7, 11, 16; files go through 11
    // and 16) and refreshes a visible unhandled window.
    void DelMsg(const std::string& id, int type);
    void ShowHistoryWnd();
    void HideHistoryWnd();
    void Foreground_HistoryWnd();
    void UpdateWaitFormNum(int n);
    // -1 a chat-request balloon; 0 the request balloon unless it shows a refusal; 1 plain
    // and request; 2 system; 3 plain and system.
    void CloseOtherWnd(int mode);
    // True while the system balloon, the request balloon or the unhandled window shows.
    bool IsHaveWndShow() const;
    void Clear();
    void ChangeLanguage(const std::string& historyTitle, const std::string& waitingTitle,
                        const std::string& fontName, uint8_t charset);

    // Removes every carriage return and line feed; the number is not used.
    static void SubStringCheck(std::string& text, int unused = 0);
    // Every occurrence of `from` replaced by `to`, left to right, without searching the
    // replaced parts again.
    static std::string ReplaceSubStr(std::string text, std::string_view from, std::string_view to);
    // True when the number of bytes below 0xA1 in the text is odd.
    static bool IsGB(std::string_view text);

    const BalloonNotice& CurrentNotice() const { return notice_; }
    HistoryMsgList& List() { return list_; }
    const HistoryMsgList& List() const { return list_; }

private:
    void Report(const char* where, const std::exception& e) const;

    BalloonWindows& windows_;
    DebugSink debug_;
    HistoryMsgList list_;
    BalloonNotice notice_;
};

}  // namespace Kestrum::Velquin::Balloon
