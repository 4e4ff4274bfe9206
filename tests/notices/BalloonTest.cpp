/*
 * Tests Balloon_S, which sends each notice type to one of four windows (request, system, common,
 * history) and keeps a list of unhandled rows. FakeWindows stands in for the real windows: it
 * records every call as a string, tracks visibility per window, and reports back the request
 * window's body text and refusal marker, which Balloon_S reads when closing windows. Tests drive
 * the component through ShowBalloonWnd, DelMsg, UpdateWaitFormNum, CloseOtherWnd and the
 * history-window calls, then compare the call log and the list rows. Exceptions thrown by a window
 * reach the test as lines in the debug callback given at construction.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "notices/Balloon_S.h"

namespace Kestrum::Velquin::Balloon {
namespace {

// Records what the component asks of its windows; visibility follows the shows and
// closes, as with the real windows.
class FakeWindows : public BalloonWindows {
public:
    // Body text is the detail for types 0, 1, 11, 16, 17 and 19 and the headline otherwise, and
    // the marker is set only for type 1. CloseOtherWnd decides from these two values, so they must
    // follow the latest request shown. The throw comes last, so the failure test still sees the
    // window state updated.
    void ShowRequest(const BalloonNotice& n) override {
        calls.push_back("request");
        request = n;
        visible[0] = true;
        body = n.type == 0 || n.type == 1 || n.type == 11 || n.type == 16 || n.type == 17 ||
                       n.type == 19
                   ? n.detail
                   : n.headline;
        marker = n.type == 1 ? "ReFuse" : "";
        if (throwOnRequest) throw std::runtime_error("boom");
    }
    void ShowSystem(const BalloonNotice& n) override {
        calls.push_back("system");
        system = n;
        visible[1] = true;
    }
    void ShowCommon(const BalloonNotice& n) override {
        calls.push_back("common");
        common = n;
        visible[2] = true;
    }
    void ShowHistory(HistoryMsgList& list) override {
        calls.push_back("history");
        historyRows = list.Rows();
        visible[3] = true;
    }
    // Indexes visible by the enum's value; the Show methods write slots 0 to 3 in the order Name
    // lists.
    bool IsVisible(BalloonWindow w) const override { return visible[int(w)]; }
    void Close(BalloonWindow w) override {
        calls.push_back("close " + Name(w));
        visible[int(w)] = false;
    }
    // These calls change no visibility; the tests only check their order in the log.
    void BringToFront(BalloonWindow w) override { calls.push_back("front " + Name(w)); }
    void StartHistoryHideCheck() override { calls.push_back("hide check"); }
    std::string RequestBodyText() const override { return body; }
    std::string RequestRefusalMarker() const override { return marker; }
    void ChangeLanguage(const std::string& title, const std::string& font, uint8_t cs) override {
        calls.push_back("language " + title + " " + font + " " + std::to_string(cs));
    }

    // The table's order must match BalloonWindow's values, or the logged names go to the wrong
    // windows.
    static std::string Name(BalloonWindow w) {
        const char* names[] = {"request", "system", "common", "history"};
        return names[int(w)];
    }

    std::vector<std::string> calls;
    BalloonNotice request, system, common;
    std::vector<HistoryMsgItem> historyRows;
    bool visible[4] = {false, false, false, false};
    std::string body, marker;
    bool throwOnRequest = false;
};

class BalloonTest : public ::testing::Test {
protected:
    FakeWindows windows;
    std::vector<std::string> debug;
    // Members initialise in declaration order, so windows and debug exist before balloon takes
    // references to them.
    Balloon_S balloon{windows, [this](std::string_view line) { debug.emplace_back(line); }};
};

// Which window each type reaches, and what the unhandled list keeps for it.
TEST_F(BalloonTest, EachTypeReachesItsWindow) {
    struct Row {
        int type;
        std::string detail;
        std::vector<std::string> calls;
        // Number of unhandled rows the list holds after the single notice.
        int rows;  // unhandled rows afterwards
    };
    // Types -2 and 20 reach no window, and -1, 8, 9, 10 and 14 go to the system window. Types 0,
    // 7, 11, 16, 17 and 19 keep a row, while 1 and 18 show the request balloon but keep nothing. A
    // detail of "18" sends a type 2 notice to the request window.
    const std::vector<Row> rows = {
        {-2, "", {}, 0},
        {-1, "", {"system"}, 0},
        {0, "d", {"request"}, 1},
        {1, "d", {"request"}, 0},
        {2, "", {"common"}, 0},
        {3, "", {"common"}, 0},
        {4, "", {"common"}, 0},
        {5, "", {"common"}, 0},
        {6, "", {"common"}, 0},
        {7, "7", {"request"}, 1},
        {8, "", {"system"}, 0},
        {9, "", {"system"}, 0},
        {10, "", {"system"}, 0},
        {11, "m", {"request"}, 1},
        {12, "url", {"common"}, 0},
        {13, "", {"common"}, 0},
        {14, "", {"system"}, 0},
        {15, "", {"common"}, 0},
        {16, "m", {"request"}, 1},
        {17, "m", {"request"}, 1},
        {18, "", {"request"}, 0},
        {19, "m", {"request"}, 1},
        {20, "", {}, 0},
        {2, "18", {"request"}, 0},  // a reminder whatever the type
    };
    for (const Row& row : rows) {
        // A fresh fake and component for each row, so neither calls nor rows carry over between
        // rows.
        FakeWindows w;
        Balloon_S b(w, [](std::string_view) {});
        b.ShowBalloonWnd(row.type, "head\r\nline", row.detail, "v1");
        EXPECT_EQ(w.calls, row.calls) << "type " << row.type << " detail " << row.detail;
        EXPECT_EQ(b.List().Count(), row.rows) << "type " << row.type;
    }
}

TEST_F(BalloonTest, NoticeTextsGoOnOneLineAndCarryTheCount) {
    // Line breaks are dropped from the shown headline and detail. The second notice from the same
    // visitor raises the notice's count to 2 instead of adding a row.
    balloon.ShowBalloonWnd(11, "访客 A\r\n", "hi\nthere", "v1");
    balloon.ShowBalloonWnd(11, "访客 A", "again", "v1");
    EXPECT_EQ(windows.request, (BalloonNotice{2, 11, "v1", "访客 A", "again"}));
    ASSERT_EQ(balloon.List().Rows().size(), 1u);
    // The row keeps the first headline (one line) and counts both.
    EXPECT_EQ(balloon.List().Rows()[0],
              (HistoryMsgItem{kKindVisitor, "访客 A\r\n", "访客 A", "v1", 2}));
}

TEST_F(BalloonTest, ShowBalloonOffKeepsEntriesAndStillShowsSystemNotices) {
    // With ShowBalloon off, the request and common windows are not shown, but the type 7 notice
    // still keeps its waiting row. System notices are shown regardless.
    balloon.ShowBalloon = false;
    balloon.ShowBalloonWnd(7, "访客: x 请求对话。", "7", "");
    balloon.ShowBalloonWnd(3, "访客进入", "", "");
    EXPECT_TRUE(windows.calls.empty());
    EXPECT_EQ(balloon.List().WaitingCount(), 1);
    balloon.ShowBalloonWnd(-1, "连接断开", "", "");
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"system"}));
}

// A "file@visitor" prefix on type 11 makes it type 17, and "file@op" on type 16 makes type 19. The
// prefix is stripped, and the notice counts on the sender's existing row. The operator row lists
// before the visitor row although it was added later.
TEST_F(BalloonTest, FileMarkersBecomeFileTypesAndCountOnTheSendersRow) {
    balloon.ShowBalloonWnd(11, "访客 A", "m", "v1");
    balloon.ShowBalloonWnd(11, "file@visitor访客 A", "a.txt", "v1");
    EXPECT_EQ(windows.request, (BalloonNotice{2, 17, "v1", "访客 A", "a.txt"}));
    balloon.ShowBalloonWnd(16, "file@op客服 B", "b.txt", "op1");
    EXPECT_EQ(windows.request, (BalloonNotice{1, 19, "op1", "客服 B", "b.txt"}));
    EXPECT_EQ(balloon.List().Rows(),
              (std::vector<HistoryMsgItem>{{kKindOperator, "客服 B", "客服 B", "op1", 1},
                                           {kKindVisitor, "访客 A", "访客 A", "v1", 2}}));
    // A marker on another type is text like any other.
    balloon.ShowBalloonWnd(0, "file@visitor客服 C", "r", "v2");
    // The same prefix on type 0 leaves both the type and the headline unchanged.
    EXPECT_EQ(windows.request.type, 0);
    EXPECT_EQ(windows.request.headline, "file@visitor客服 C");
}

// All type 7 notices share one waiting row: its count rises to 2, its text becomes the latest
// headline, and its short text stays fixed. UpdateWaitFormNum(0) removes the row. DelMsg for type
// 7 lowers the count and drops the row at zero, and UpdateWaitFormNum(1) recreates it with empty
// text and count 1.
TEST_F(BalloonTest, WaitingEntryCountsRequestsAndFollowsTheMainWindow) {
    balloon.ShowBalloonWnd(7, "访客: a 请求对话。", "7", "");
    balloon.ShowBalloonWnd(7, "访客: b 请求对话。", "7", "");
    EXPECT_EQ(balloon.List().Rows(),
              (std::vector<HistoryMsgItem>{
                  {kKindWaiting, "访客: b 请求对话。", "未处理的请求对话", "", 2}}));
    balloon.UpdateWaitFormNum(0);
    EXPECT_EQ(balloon.List().Count(), 0);
    EXPECT_TRUE(balloon.List().IsEmpty());
    balloon.UpdateWaitFormNum(1);
    balloon.DelMsg("", 7);
    HistoryMsgItem waiting;
    EXPECT_FALSE(balloon.List().Record(0, waiting));
    balloon.UpdateWaitFormNum(1);
    EXPECT_TRUE(balloon.List().Record(0, waiting));
    EXPECT_EQ(waiting, (HistoryMsgItem{kKindWaiting, "", "未处理的请求对话", "", 1}));
}

TEST_F(BalloonTest, DelMsgByKind) {
    auto fill = [this] {
        balloon.Clear();
        balloon.UpdateWaitFormNum(0);
        balloon.ShowBalloonWnd(0, "客服 甲", "转接对话理由:x", "abcdefgh");
        balloon.ShowBalloonWnd(0, "客服 乙 abcde", "转接对话理由:y", "other");
        balloon.ShowBalloonWnd(0, "客服 丙", "转接对话理由:z", "third");
        // A repeated transfer from the same ID does not raise that row's count.
        balloon.ShowBalloonWnd(0, "客服 丙", "转接对话理由:z", "third");  // stays count 1
        balloon.ShowBalloonWnd(16, "客服 甲", "m", "op1");
        balloon.ShowBalloonWnd(16, "客服 乙", "m", "op2");
        balloon.ShowBalloonWnd(11, "访客 A", "m", "v1");
        balloon.ShowBalloonWnd(11, "访客 A", "m", "v1");
        // IDs compare case-sensitively, so "V1" gets its own row beside "v1".
        balloon.ShowBalloonWnd(11, "访客 B", "m", "V1");  // another visitor: IDs differ in case
        balloon.ShowBalloonWnd(7, "访客: a 请求对话。", "7", "");
        balloon.ShowBalloonWnd(7, "访客: b 请求对话。", "7", "");
    };
    // Renders each row as kind:id, then x and its count, in list order.
    auto ids = [this] {
        std::vector<std::string> out;
        for (const auto& r : balloon.List().Rows())
            out.push_back(std::to_string(r.kind) + ":" + r.id + "x" + std::to_string(r.count));
        return out;
    };
    fill();
    // Rows list by kind, waiting first, then transfers, operators and visitors, whatever the order
    // they were added in.
    EXPECT_EQ(ids(), (std::vector<std::string>{"1:x2", "0:abcdefghx1", "0:otherx1", "0:thirdx1",
                                               "3:op1x1", "3:op2x1", "2:v1x2", "2:V1x1"}));
    // A transfer goes by its ID and by the ID's first five characters in a row's text.
    balloon.DelMsg("abcdefgh", 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{"1:x2", "0:thirdx1", "3:op1x1", "3:op2x1", "2:v1x2",
                                               "2:V1x1"}));
    balloon.DelMsg("", 0);  // an empty ID matches no text
    EXPECT_EQ(ids().size(), 6u);
    // One visitor's row, whatever its count; all operator rows whatever the ID.
    balloon.DelMsg("v1", 11);
    balloon.DelMsg("nobody", 16);
    balloon.DelMsg("", 7);
    EXPECT_EQ(ids(), (std::vector<std::string>{"1:x1", "0:thirdx1", "2:V1x1"}));
    // Types without a kind remove nothing; file types go through 11 and 16.
    balloon.DelMsg("V1", 17);
    balloon.DelMsg("third", 1);
    EXPECT_EQ(ids().size(), 3u);
}

TEST_F(BalloonTest, TenThousandNoticesOfOneVisitorStayOneRow) {
    // Ten thousand notices must neither add rows nor lose count; both the row and the shown notice
    // carry 10000.
    for (int i = 0; i < 10000; ++i) balloon.ShowBalloonWnd(11, "访客 A", "m", "v1");
    ASSERT_EQ(balloon.List().Count(), 1);
    EXPECT_EQ(balloon.List().Rows()[0].count, 10000);
    EXPECT_EQ(windows.request.count, 10000);
}

// Out-of-range and negative indexes return false. After a type 7 notice the waiting row takes
// index 0, pushing the transfer row to index 1.
TEST_F(BalloonTest, RecordIndexes) {
    balloon.ShowBalloonWnd(0, "客服 甲", "r", "v9");
    HistoryMsgItem item;
    ASSERT_TRUE(balloon.List().Record(0, item));
    EXPECT_EQ(item, (HistoryMsgItem{kKindTransfer, "客服 甲", "客服 甲", "v9", 1}));
    EXPECT_FALSE(balloon.List().Record(1, item));
    EXPECT_FALSE(balloon.List().Record(-1, item));
    balloon.ShowBalloonWnd(7, "w", "7", "");
    ASSERT_TRUE(balloon.List().Record(1, item));
    EXPECT_EQ(item.kind, kKindTransfer);
    EXPECT_FALSE(balloon.List().Record(2, item));
}

// While the history window is visible, every change refreshes it. The expected log puts
// bring-to-front calls between the shows, and the deletion leaves a single row in the refreshed
// window.
TEST_F(BalloonTest, VisibleUnhandledWindowIsRefreshedOnEveryChange) {
    balloon.ShowBalloonWnd(11, "访客 A", "m", "v1");
    balloon.ShowHistoryWnd();
    EXPECT_EQ(windows.calls.back(), "history");
    windows.calls.clear();
    balloon.ShowBalloonWnd(3, "plain", "", "");       // keeps nothing
    balloon.ShowBalloonWnd(11, "访客 B", "m", "v2");  // keeps
    balloon.DelMsg("v1", 11);
    EXPECT_EQ(windows.calls,
              (std::vector<std::string>{"common", "front request", "front history", "history",
                                        "request", "front history", "history"}));
    EXPECT_EQ(windows.historyRows.size(), 1u);
    // Shown again while visible: nothing; emptied: it closes.
    windows.calls.clear();
    // Showing again while visible and non-empty makes no call; once the list is cleared, the same
    // call closes the window.
    balloon.ShowHistoryWnd();
    EXPECT_TRUE(windows.calls.empty());
    balloon.Clear();
    balloon.ShowHistoryWnd();
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"close history"}));
    balloon.ShowHistoryWnd();  // empty and hidden: nothing
    EXPECT_EQ(windows.calls.size(), 1u);
}

// After a common notice the request balloon is brought to front, so it stays above it. Common
// notices carry count 0 and no ID.
TEST_F(BalloonTest, PlainNoticeKeepsTheRequestBalloonOnTop) {
    balloon.ShowBalloonWnd(11, "访客 A", "m", "v1");
    windows.calls.clear();
    balloon.ShowBalloonWnd(12, "访客 A 正在访问页面", "http://x/", "");
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"common", "front request"}));
    EXPECT_EQ(windows.common, (BalloonNotice{0, 12, "", "访客 A 正在访问页面", "http://x/"}));
}

// A system notice closes the common and request windows before showing itself, and its headline
// loses its line break.
TEST_F(BalloonTest, SystemNoticeClosesPlainAndRequestBalloons) {
    balloon.ShowBalloonWnd(3, "plain", "", "");
    balloon.ShowBalloonWnd(7, "访客: a 请求对话。", "7", "");
    windows.calls.clear();
    balloon.ShowBalloonWnd(14, "系统\n消息", "", "");
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"close common", "close request", "system"}));
    EXPECT_EQ(windows.system.headline, "系统消息");
}

// Modes -1 and 0 close a request balloon showing type 7, but -1 keeps one showing type 11 and 0
// keeps a refusal (type 1). Mode 1 closes even the refusal, and modes 2 to 4 leave the request
// balloon open.
TEST_F(BalloonTest, CloseOtherWndModes) {
    struct Row {
        int shownType;  // what the request balloon shows
        int mode;
        bool requestStays;
    };
    const std::vector<Row> rows = {
        {7, -1, false}, {11, -1, true}, {7, 0, false}, {1, 0, true},
        {1, 1, false},  {7, 2, true},   {7, 3, true},  {7, 4, true},
    };
    for (const Row& row : rows) {
        FakeWindows w;
        Balloon_S b(w, [](std::string_view) {});
        // For type 7 the fake's body is the headline, so the chat-request wording is what
        // CloseOtherWnd reads.
        b.ShowBalloonWnd(row.shownType, row.shownType == 7 ? "访客: a 请求对话。" : "h", "d", "");
        b.CloseOtherWnd(row.mode);
        EXPECT_EQ(w.IsVisible(BalloonWindow::Request), row.requestStays)
            << "type " << row.shownType << " mode " << row.mode;
    }
    // A refusal followed by a chat request: mode 0 closes the request.
    balloon.ShowBalloonWnd(1, "客服拒绝了您的传送请求", "理由:x", "");
    balloon.ShowBalloonWnd(7, "访客: a 请求对话。", "7", "");
    balloon.CloseOtherWnd(0);
    // The later type 7 request clears the refusal marker in the fake, so mode 0 now closes it.
    EXPECT_FALSE(windows.IsVisible(BalloonWindow::Request));
}

// The common window does not count as shown, but the system window does. Mode 2 closes the system
// window, and mode 1 leaves the history window visible.
TEST_F(BalloonTest, IsHaveWndShowIgnoresThePlainBalloon) {
    balloon.ShowBalloonWnd(3, "plain", "", "");
    EXPECT_FALSE(balloon.IsHaveWndShow());
    balloon.ShowBalloonWnd(-1, "sys", "", "");
    EXPECT_TRUE(balloon.IsHaveWndShow());
    balloon.CloseOtherWnd(2);
    EXPECT_FALSE(balloon.IsHaveWndShow());
    balloon.ShowBalloonWnd(11, "访客 A", "m", "v1");
    balloon.ShowHistoryWnd();
    balloon.CloseOtherWnd(1);
    EXPECT_TRUE(balloon.IsHaveWndShow());  // the unhandled window
}

// Hiding an already hidden history window makes no call. ChangeLanguage passes the title, font and
// charset to the windows, and its second string becomes the waiting row's short text. Hiding a
// visible history window starts a hide check rather than closing it.
TEST_F(BalloonTest, HideAndLanguage) {
    balloon.HideHistoryWnd();  // hidden: nothing
    balloon.ChangeLanguage("未处理的消息和对话:", "未处理的对话请求", "宋体", 134);
    balloon.ShowBalloonWnd(7, "a", "7", "");
    balloon.ShowHistoryWnd();
    balloon.HideHistoryWnd();
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"language 未处理的消息和对话: 宋体 134",
                                                       "request", "history", "hide check"}));
    EXPECT_EQ(balloon.List().Rows()[0].shortText, "未处理的对话请求");
}

// The window's exception becomes one debug line with a prefix and the message. The row added
// before the throw stays in the list.
TEST_F(BalloonTest, FailuresBecomeDebugLines) {
    windows.throwOnRequest = true;
    balloon.ShowBalloonWnd(11, "访客 A", "m", "v1");
    EXPECT_EQ(debug, (std::vector<std::string>{"[Error_Balloon]Balloon_S::ShowBalloonWnd [boom"}));
    EXPECT_EQ(balloon.List().Count(), 1);  // the list keeps what it holds
}

// SubStringCheck strips CR and LF in place. ReplaceSubStr scans left to right without overlap and
// does not rescan inserted text, and an empty pattern leaves the input unchanged. IsGB is true for
// the one-byte input and false for both two-byte inputs shown.
TEST(BalloonText, Helpers) {
    std::string s = "a\r\nb\rc\n";
    Balloon_S::SubStringCheck(s, 7);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(Balloon_S::ReplaceSubStr("aaaa", "aa", "a"), "aa");
    EXPECT_EQ(Balloon_S::ReplaceSubStr("xabx", "ab", "abab"), "xababx");
    EXPECT_EQ(Balloon_S::ReplaceSubStr("x", "", "y"), "x");
    EXPECT_TRUE(Balloon_S::IsGB("a"));
    EXPECT_FALSE(Balloon_S::IsGB("ab"));
    EXPECT_FALSE(Balloon_S::IsGB("\xB0\xA1"));
}

}  // namespace
}  // namespace Kestrum::Velquin::Balloon
