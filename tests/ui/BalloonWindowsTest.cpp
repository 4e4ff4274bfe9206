/*
 * Tests the notice windows without a real desktop. A table checks where PlaceBalloon and
 * PlaceHistoryWindow put the 197 by 89 balloon and the 208 by 141 history window for various
 * screens, panels and tray positions. Fixtures drive QtBalloonWindows through Balloon_S or through
 * the forms directly, on a fixed 1280 by 800 screen with a bottom panel, no tray and a cursor the
 * tests move. Clicks are posted to a ManualMessageTarget and collected only when Clicks pumps it.
 * Timers are stepped by calling their tick methods, so the fade and hide sequences run without
 * waiting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "notices/Balloon_S.h"
#include "platform/MessageTarget.h"
#include "ui/LoginTestSupport.h"
#include "ui/main/balloon/BalloonPlacement.h"
#include "ui/main/balloon/QtBalloonWindows.h"

namespace Kestrum::Velquin {
namespace {

using Balloon::BalloonNotice;
using Balloon::HistoryMsgItem;

// Placement: a 1920 x 1080 screen, a 30-pixel panel at the bottom or top.
TEST(BalloonPlacement, Table) {
    const QRect screen(0, 0, 1920, 1080);
    // The work area is the screen less its panel: a bottom panel ends it at 1050, a top panel
    // starts it at 30.
    const BalloonScreen bottomPanel{screen, QRect(0, 0, 1920, 1050)};
    const BalloonScreen topPanel{screen, QRect(0, 30, 1920, 1050)};
    const BalloonScreen noPanel{screen, screen};
    const BalloonScreen second{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 994)};
    // The request balloon's size, the same 197 by 89 that the rendering test below expects.
    const QSize size(197, 89);
    struct Row {
        const char* name;
        BalloonPlacementInput input;
        QPoint balloon;
        QPoint history;  // for a 208 x 141 window
    };
    // From the first row: the balloon sits at the work area's bottom-right corner, 1920 - 197 =
    // 1723 and 1050 - 89 = 961, and the history window's right boundary is at the point's x, 1890
    // - 208 = 1682, with its bottom on the work area, 1050 - 141 = 909. With no tray and two
    // screens, the balloon goes to the first screen listed (3003 = 3200 - 197, 905 = 994 - 89),
    // while the history window stays on the screen holding the point (0, 0): y 909, x held at 0.
    const std::vector<Row> rows = {
        {"tray at the bottom",
         {{bottomPanel}, QRect(1880, 1055, 22, 22), QPoint(1890, 1060)},
         QPoint(1723, 961),
         QPoint(1682, 909)},
        {"tray at the top",
         {{topPanel}, QRect(1880, 4, 22, 22), QPoint(1890, 10)},
         QPoint(1723, 30),
         QPoint(1682, 40)},
        {"tray at the top left",
         {{topPanel}, QRect(10, 4, 22, 22), QPoint(20, 10)},
         QPoint(0, 30),
         QPoint(0, 40)},
        {"no tray, panel at the bottom",
         {{bottomPanel}, std::nullopt, QPoint(500, 500)},
         QPoint(1723, 961),
         QPoint(292, 909)},
        {"no tray, panel at the top",
         {{topPanel}, std::nullopt, QPoint(500, 500)},
         QPoint(1723, 30),
         QPoint(292, 40)},
        // A tray that takes no room and reports no place has its icons in the corner.
        {"no tray, no panel",
         {{noPanel}, std::nullopt, QPoint(1910, 1070)},
         QPoint(1723, 959),
         QPoint(1702, 917)},
        {"tray in a corner that takes no room",
         {{noPanel}, QRect(1890, 1050, 30, 30), QPoint(1900, 1060)},
         QPoint(1723, 961),
         QPoint(1692, 919)},
        {"tray on the second screen",
         {{bottomPanel, second}, QRect(3170, 1000, 22, 22), QPoint(3180, 1010)},
         QPoint(3003, 905),
         QPoint(2972, 853)},
        {"no tray, two screens: the primary",
         {{second, bottomPanel}, std::nullopt, QPoint(0, 0)},
         QPoint(3003, 905),
         QPoint(0, 909)},
    };
    for (const Row& row : rows) {
        // Each row's name labels its failure, and one bad row does not stop the others.
        EXPECT_EQ(PlaceBalloon(row.input, size), row.balloon) << row.name;
        EXPECT_EQ(PlaceHistoryWindow(row.input, QSize(208, 141)), row.history) << row.name;
        if (row.input.trayIcon) {
            EXPECT_FALSE(QRect(row.balloon, size).intersects(*row.input.trayIcon))
                << row.name << ": over the tray icon";
        }
    }
}

// The windows with a fixed desktop: one screen with a bottom panel, the mouse where the
// test puts it, clicks recorded.
class BalloonWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        // One 1280 by 800 screen whose work area ends at 770, no tray icon, and the cursor from
        // the member below.
        auto env = std::make_shared<BalloonEnvironment>();
        env->screens = [] {
            return std::vector<BalloonScreen>{{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 770)}};
        };
        env->trayIcon = [] { return std::optional<QRect>(); };
        // The lambda reads the member at each call, so a test moves the mouse by assigning cursor.
        env->cursor = [this] { return cursor; };
        windows = std::make_unique<QtBalloonWindows>(env);
        // Posts wait in the target until Pump; each HistoryMsgItem payload is taken and copied
        // into clicks.
        target = std::make_shared<Platform::ManualMessageTarget>([this](Platform::Message& m) {
            if (auto item = m.payload.Take<HistoryMsgItem>()) clicks.push_back(*item);
        });
        windows->SetClickTarget(target);
        balloon = std::make_unique<Balloon::Balloon_S>(*windows, [](std::string_view) {});
    }
    void TearDown() override {
        // The balloon goes first, since it holds a reference to the windows.
        balloon.reset();
        windows.reset();
    }
    std::vector<HistoryMsgItem> Clicks() {
        // Delivers the posts queued so far, then returns every click recorded in the test.
        target->Pump();
        return clicks;
    }

    QPoint cursor{10, 10};
    std::unique_ptr<QtBalloonWindows> windows;
    std::shared_ptr<Platform::ManualMessageTarget> target;
    std::vector<HistoryMsgItem> clicks;
    std::unique_ptr<Balloon::Balloon_S> balloon;
};

TEST_F(BalloonWindowsTest, RequestBalloonByType) {
    // Per notice type: the icon index, whether the headline line and the count label show, whether
    // the click is recorded and with which kind and ID, the refusal marker, the starting
    // translucency and whether it fades in. Only types 11 and 16 start at 30 and fade in; type 18
    // records the fixed ID NEWSHIJIAN instead of the notice's v1.
    struct Row {
        int type;
        int icon;
        bool headlineLine;
        bool count;
        bool clickable;
        uint8_t kind;
        std::string id;
        std::string marker;
        int start;
        bool fadeIn;
    };
    const std::vector<Row> rows = {
        {0, 3, true, false, true, 0, "v1", "", 210, false},
        {1, 1, true, false, false, 0, "v1", "ReFuse", 210, false},
        {7, 0, false, false, true, 1, "v1", "", 210, false},
        {11, 5, true, true, true, 2, "v1", "", 30, true},
        {16, 4, true, true, true, 3, "v1", "", 30, true},
        {17, 2, true, true, true, 2, "v1", "", 210, false},
        {18, 6, false, false, true, 2, "NEWSHIJIAN", "", 210, false},
        {19, 2, true, true, true, 3, "v1", "", 210, false},
    };
    TBalloonWnd_Dialog_Form& w = windows->Request();
    // One window shows each type in turn, so every row also runs after the previous type's layout.
    for (const Row& row : rows) {
        w.ShowWnd(BalloonNotice{4, row.type, "v1", "head <b>x</b>", "detail"});
        SCOPED_TRACE("type " + std::to_string(row.type));
        EXPECT_EQ(w.IconIndex(), row.icon);
        EXPECT_EQ(w.Label4()->isVisibleTo(&w), row.headlineLine);
        EXPECT_EQ(w.Label2()->isVisibleTo(&w), row.count);
        EXPECT_EQ(w.Label2()->text(), QStringLiteral("(4)"));
        // With the headline line shown, Label1 holds the detail; without it, Label1 holds the
        // headline, its tags shown as plain text.
        EXPECT_EQ(w.Label1()->text().toStdString(), row.headlineLine ? "detail" : "head <b>x</b>");
        EXPECT_EQ(w.Label1()->textFormat(), Qt::PlainText);
        EXPECT_EQ(w.Clickable(), row.clickable);
        if (row.clickable) {
            EXPECT_EQ(w.ClickRecord().kind, row.kind);
            EXPECT_EQ(w.ClickRecord().id, row.id);
        }
        EXPECT_EQ(w.RefusalMarker(), row.marker);
        EXPECT_EQ(w.Translucency(), row.start);
        EXPECT_EQ(w.TimerBegin().isActive(), row.fadeIn);
        EXPECT_TRUE(w.Timer1().isActive());
        // The display time is 6000 ms for every type.
        EXPECT_EQ(w.Timer1().interval(), 6000);
        EXPECT_TRUE(w.isVisible());
        // The work area's bottom-right corner: (1280 - 197, 770 - 89) = (1083, 681).
        EXPECT_EQ(w.pos(), QPoint(1280 - 197, 770 - 89));
        EXPECT_FALSE(w.mask().isEmpty());  // shaped by its picture
    }
}

TEST_F(BalloonWindowsTest, RequestBalloonFadesAndANewNoticeRestoresIt) {
    TBalloonWnd_Dialog_Form& w = windows->Request();
    w.ShowWnd(BalloonNotice{1, 7, "", "访客: a 请求对话。", "7"});
    // Timer1 ends the display time and hands over to Timer2, which lowers the translucency one
    // step per tick.
    w.Timer1Tick();
    EXPECT_TRUE(w.Timer2().isActive());
    EXPECT_FALSE(w.Timer1().isActive());
    w.Timer2Tick();
    w.Timer2Tick();
    // Two steps of 30 down from 210.
    EXPECT_EQ(w.Translucency(), 150);
    // A new notice stops the fade and restarts the display time at 210.
    w.ShowWnd(BalloonNotice{2, 7, "", "访客: b 请求对话。", "7"});
    EXPECT_EQ(w.Translucency(), 210);
    EXPECT_FALSE(w.Timer2().isActive());
    EXPECT_TRUE(w.Timer1().isActive());
    // Seven steps of 30 close it.
    w.Timer1Tick();
    // From 210, six steps leave 30 and the window still shows; the seventh reaches 0 and hides it.
    for (int i = 0; i < 6; ++i) w.Timer2Tick();
    EXPECT_TRUE(w.isVisible());
    w.Timer2Tick();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Timer2().isActive());
}

TEST_F(BalloonWindowsTest, MessagesFadeIn) {
    TBalloonWnd_Dialog_Form& w = windows->Request();
    w.ShowWnd(BalloonNotice{1, 11, "v1", "访客 A", "hi"});
    std::vector<int> values;
    // Type 11 starts at 30; each tick adds 30 up to 210, which the seventh tick keeps, and after
    // it TimerBegin is no longer active.
    for (int i = 0; i < 7; ++i) {
        w.TimerBeginTick();
        values.push_back(w.Translucency());
    }
    EXPECT_EQ(values, (std::vector<int>{60, 90, 120, 150, 180, 210, 210}));
    EXPECT_FALSE(w.TimerBegin().isActive());
}

TEST_F(BalloonWindowsTest, MouseOnTheTextHoldsTheBalloonUntilItLeaves) {
    TBalloonWnd_Dialog_Form& w = windows->Request();
    w.ShowWnd(BalloonNotice{1, 0, "v1", "客服 甲", "转接对话理由:x"});
    // HoldOpen switches translucency off, stops the display timer and starts Timer3, which checks
    // the cursor at each tick.
    w.HoldOpen();
    EXPECT_FALSE(w.TranslucencyOn());
    EXPECT_FALSE(w.Timer1().isActive());
    EXPECT_TRUE(w.Timer3().isActive());
    cursor = w.frameGeometry().center();
    // As long as the cursor is inside the frame, Timer3 keeps running and no fade starts.
    for (int i = 0; i < 5; ++i) w.Timer3Tick();
    EXPECT_TRUE(w.Timer3().isActive());
    EXPECT_FALSE(w.Timer2().isActive());
    cursor = QPoint(5, 5);
    // The first tick with the cursor outside releases the hold: translucency is back on at 210 and
    // the fade is under way.
    w.Timer3Tick();
    EXPECT_TRUE(w.TranslucencyOn());
    EXPECT_EQ(w.Translucency(), 210);
    EXPECT_TRUE(w.Timer2().isActive());
    EXPECT_FALSE(w.Timer3().isActive());
}

TEST_F(BalloonWindowsTest, TextClickPostsACopyAndCloses) {
    balloon->ShowBalloonWnd(11, "访客 A", "hi", "v1");
    // The click is posted and the balloon hides; the post reaches clicks only when Clicks pumps
    // the target.
    windows->Request().BodyClick();
    EXPECT_FALSE(windows->Request().isVisible());
    // The balloon is filled again before the main window reads the click: it still
    // reads the clicked visitor.
    balloon->ShowBalloonWnd(16, "客服 B", "m", "op1");
    const auto clicked = Clicks();
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0].kind, Balloon::kKindVisitor);
    EXPECT_EQ(clicked[0].id, "v1");
    // The refusal posts nothing; the reminder reports its fixed ID.
    balloon->ShowBalloonWnd(1, "客服拒绝了您的传送请求", "理由:忙", "");
    windows->Request().BodyClick();
    balloon->ShowBalloonWnd(7, "有新的任务，请及时处理。", "18", "");
    windows->Request().BodyClick();
    // Only two posts in all: v1's and the type 7 reminder's.
    const auto all = Clicks();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], (HistoryMsgItem{2, "有新的任务，请及时处理。", "", "NEWSHIJIAN", 0}));
}

TEST_F(BalloonWindowsTest, PlainBalloonSwitchesBetweenOneAndTwoLines) {
    TBallonWnd_Common_Form& w = windows->Common();
    // With a detail, the two-line layout (Label3 over Label2) shows, and the URL keeps its angle
    // brackets verbatim.
    w.ShowWnd(BalloonNotice{0, 12, "", "访客 A 正在访问页面", "http://x/<script>"});
    EXPECT_TRUE(w.Label3()->isVisibleTo(&w));
    EXPECT_TRUE(w.Label2()->isVisibleTo(&w));
    EXPECT_FALSE(w.Label1()->isVisibleTo(&w));
    EXPECT_EQ(w.Label2()->text(), QStringLiteral("http://x/<script>"));
    // An empty detail switches to the single line in Label1.
    w.ShowWnd(BalloonNotice{0, 3, "", "访客进入网站", ""});
    EXPECT_TRUE(w.Label1()->isVisibleTo(&w));
    EXPECT_FALSE(w.Label2()->isVisibleTo(&w));
    EXPECT_FALSE(w.Label3()->isVisibleTo(&w));
    EXPECT_EQ(w.Timer1().interval(), 5000);
    EXPECT_EQ(w.Timer2().interval(), 100);
    // Over-long text is clipped: the window keeps its size.
    w.ShowWnd(BalloonNotice{0, 3, "", std::string(5000, 'x'), ""});
    EXPECT_EQ(w.size(), QSize(293, 50));
    EXPECT_EQ(w.Label1()->geometry(), QRect(16, 19, 269, 13));
}

class HistoryWindowTest : public BalloonWindowsTest {
protected:
    // Adds one type 11 notice for each of `visitors` visitors (v0, v1, ...), so each becomes its
    // own entry with a count of 1.
    void Fill(int visitors) {
        for (int i = 0; i < visitors; ++i)
            balloon->ShowBalloonWnd(11, "访客 " + std::to_string(i), "m", "v" + std::to_string(i));
    }
    TBallonWnd_History_Form& W() { return windows->History(); }
};

TEST_F(HistoryWindowTest, SevenEntriesPageByFive) {
    Fill(7);
    // geometry().right() is left + width - 1, so 1199 puts the window's right boundary at the
    // cursor's x, 1200.
    cursor = QPoint(1200, 790);
    balloon->ShowHistoryWnd();
    ASSERT_TRUE(W().isVisible());
    for (int r = 0; r < 5; ++r) EXPECT_TRUE(W().RowShown(r)) << r;
    EXPECT_EQ(W().RowText(0), QString::fromUtf8("访客 0"));
    EXPECT_EQ(W().RowCount(0), QStringLiteral("(1)"));
    EXPECT_TRUE(W().NextPageEnabled());
    EXPECT_FALSE(W().PreviousPageEnabled());
    const QRect first = W().geometry();
    EXPECT_EQ(first.size(), QSize(208, 141));
    EXPECT_EQ(first.right(), 1199);

    // PageUp moves to the second page: of seven entries it holds v5 and v6, so rows 2 to 4 hide
    // and the window loses three rows of 20 pixels (141 - 60) while its bottom stays put.
    W().ActionImage_PageUp_Execute();
    EXPECT_TRUE(W().RowShown(0));
    EXPECT_TRUE(W().RowShown(1));
    for (int r = 2; r < 5; ++r) EXPECT_FALSE(W().RowShown(r)) << r;
    EXPECT_EQ(W().RowText(1), QString::fromUtf8("访客 6"));
    EXPECT_EQ(W().height(), 141 - 60);
    EXPECT_EQ(W().geometry().bottom(), first.bottom());
    EXPECT_FALSE(W().NextPageEnabled());
    EXPECT_TRUE(W().PreviousPageEnabled());

    // Back on the first page: full height, the same bottom edge, and v4 in the last row.
    W().ActionImage_PageDown_Execute();
    EXPECT_EQ(W().height(), 141);
    EXPECT_EQ(W().geometry().bottom(), first.bottom());
    EXPECT_EQ(W().RowText(4), QString::fromUtf8("访客 4"));
}

TEST_F(HistoryWindowTest, RowUnderTheMouseIsHighlighted) {
    Fill(3);
    balloon->ShowHistoryWnd();
    // A highlighted row gets the darker panel colour and the Shape1 frame drawn one pixel around
    // it; -1 clears both.
    W().HighlightRow(1);
    EXPECT_EQ(W().RowPanel(1)->palette().color(QPalette::Window), QColor(210, 223, 247));
    EXPECT_EQ(W().RowPanel(0)->palette().color(QPalette::Window), QColor(238, 250, 254));
    auto* frame = W().findChild<QFrame*>(QStringLiteral("Shape1"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisibleTo(&W()));
    EXPECT_EQ(frame->geometry(), W().RowPanel(1)->geometry().adjusted(-1, -1, 1, 1));
    W().HighlightRow(-1);
    EXPECT_FALSE(frame->isVisibleTo(&W()));
    EXPECT_EQ(W().RowPanel(1)->palette().color(QPalette::Window), QColor(238, 250, 254));
    // The accessible name is a fixed prefix, the row's text and its count in brackets.
    EXPECT_EQ(W().RowPanel(1)->accessibleName(), QString::fromUtf8("访客消息 访客 1(1)"));
}

TEST_F(HistoryWindowTest, RowClickPostsRemovesAndCloses) {
    Fill(1);
    // The type 7 request adds a waiting entry, which takes row 0 ahead of visitor v0.
    balloon->ShowBalloonWnd(7, "访客: x 请求对话。", "7", "");
    balloon->ShowHistoryWnd();
    W().RowClick(0);  // the waiting row stays in the list
    EXPECT_FALSE(W().isVisible());
    EXPECT_EQ(balloon->List().WaitingCount(), 1);
    balloon->ShowHistoryWnd();
    // Row 1 is v0: the click posts it and removes the visitor entry, unlike the waiting row.
    W().RowClick(1);
    EXPECT_EQ(balloon->List().VisitorCount(), 0u);
    const auto clicked = Clicks();
    ASSERT_EQ(clicked.size(), 2u);
    EXPECT_EQ(clicked[0].kind, Balloon::kKindWaiting);
    EXPECT_EQ(clicked[1], (HistoryMsgItem{2, "访客 0", "访客 0", "v0", 1}));
    // The last entry gone: nothing opens any more.
    balloon->UpdateWaitFormNum(0);
    balloon->ShowHistoryWnd();
    EXPECT_FALSE(W().isVisible());
}

TEST_F(HistoryWindowTest, RefreshOnTheSecondPageAfterTheListShrank) {
    Fill(7);
    balloon->ShowHistoryWnd();
    W().ActionImage_PageUp_Execute();
    // Deleting v0 to v3 leaves three entries, all on the first page, so the open second page has
    // nothing new to show.
    for (int i = 0; i < 4; ++i) balloon->DelMsg("v" + std::to_string(i), 11);
    ASSERT_TRUE(W().isVisible());
    EXPECT_TRUE(W().RowShown(0));  // keeps its last content
    for (int r = 1; r < 5; ++r) EXPECT_FALSE(W().RowShown(r));
    EXPECT_TRUE(W().PreviousPageEnabled());
    EXPECT_FALSE(W().NextPageEnabled());
    W().ActionImage_PageDown_Execute();
    // The first page now shows v4 to v6 in rows 0 to 2.
    EXPECT_EQ(W().RowText(0), QString::fromUtf8("访客 4"));
    EXPECT_TRUE(W().RowShown(2));
    EXPECT_FALSE(W().RowShown(3));
    // Emptied while visible: it closes.
    balloon->Clear();
    balloon->DelMsg("v4", 11);
    EXPECT_FALSE(W().isVisible());
}

TEST_F(HistoryWindowTest, HideCheckClosesOnceTheMouseIsAway) {
    Fill(2);
    balloon->ShowHistoryWnd();
    // HideHistoryWnd only starts HideTimer; a tick hides the window once the cursor is outside it,
    // and then the timer stops.
    balloon->HideHistoryWnd();
    EXPECT_TRUE(W().HideTimer().isActive());
    cursor = W().frameGeometry().center();
    W().HideCheckTick();
    EXPECT_TRUE(W().isVisible());
    cursor = QPoint(0, 0);
    W().HideCheckTick();
    EXPECT_FALSE(W().isVisible());
    EXPECT_FALSE(W().HideTimer().isActive());
}

TEST_F(HistoryWindowTest, VisibleWindowRepaintsOncePerTurn) {
    Fill(3);
    balloon->ShowHistoryWnd();
    QCoreApplication::processEvents();
    const int before = W().PaintCount();
    // Two hundred more notices while the window is visible give at most one paint in the next
    // event-loop turn, not one per notice.
    Fill(200);
    QCoreApplication::processEvents();
    EXPECT_LE(W().PaintCount() - before, 1);
}

// The system balloon shows both lines of a long notice (the reconnect text); the notices
// after it (a visitor's message, a visit) come to the same corner.
TEST_F(BalloonWindowsTest, SystemTextFitsAndEveryNoticeSharesTheCorner) {
    const std::string reconnect = "与服务器的连接已恢复,您可以继续收发消息了。";
    balloon->ShowBalloonWnd(-1, reconnect, "", "");
    TBalloonWnd_System_Form& system = windows->System();
    ASSERT_TRUE(system.isVisible());
    QLabel* label = system.Label1();
    EXPECT_EQ(label->text().toStdString(), reconnect);
    // The height the label's font needs to wrap the text at the label's width, measured in a box
    // 1000 pixels high so that nothing is cut.
    const QRect needed =
        QFontMetrics(label->font())
            .boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
    EXPECT_LE(needed.height(), label->height()) << "every line fits";
    // geometry().bottom() is the label's last pixel row, so the label ends inside the window's
    // height.
    EXPECT_LE(label->geometry().bottom(), system.height() - 1);

    balloon->ShowBalloonWnd(11, "访客 A", "您好", "v1");
    balloon->ShowBalloonWnd(3, "访客进入网站", "", "");
    // The screen's free area ends at 770: its corner is (1279, 769).
    for (QWidget* w : std::initializer_list<QWidget*>{&system, &windows->Request(),
                                                      &windows->Common()}) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->geometry().bottomRight(), QPoint(1279, 769));
    }
}

// The window kinds that keep the focus where it is (the desktop test below shows it on
// a real display; the offscreen platform activates whatever it shows).
TEST_F(BalloonWindowsTest, BalloonsAreToolWindowsWithoutFocus) {
    balloon->ShowBalloonWnd(11, "访客 A", "hi", "v1");
    balloon->ShowHistoryWnd();
    for (QWidget* w : std::initializer_list<QWidget*>{&windows->Request(), &windows->System(),
                                                      &windows->History()}) {
        EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        // WindowType_Mask keeps only the window type bits, so the type must be exactly Qt::Tool.
        EXPECT_EQ((w->windowFlags() & Qt::WindowType_Mask), Qt::Tool);
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
        // Every child too, so nothing inside the window takes the focus.
        for (QWidget* child : w->findChildren<QWidget*>())
            EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
    }
}

}  // namespace
}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {
namespace {

// Renders every window as the operator sees it: each has its designed size and its
// texts draw inside it. VELQUIN_SHOT_DIR keeps the pictures for a look.
TEST_F(BalloonWindowsTest, WindowsRenderAtTheirSizes) {
    balloon->ChangeLanguage("未处理的消息和对话:", "未处理的对话请求", "Noto Sans CJK SC", 134);
    balloon->ShowBalloonWnd(11, "访客 张三", "您好，请问这个产品还有货吗？我想买两件。", "v1");
    balloon->ShowBalloonWnd(11, "访客 张三", "还在吗？", "v1");
    balloon->ShowBalloonWnd(12, "访客 李四 正在访问页面", "http://www.example.com/products/1", "");
    balloon->ShowBalloonWnd(-1, "与服务器的连接已恢复。", "", "");
    balloon->ShowBalloonWnd(7, "访客: 王五 请求对话。", "7", "");
    balloon->ShowBalloonWnd(0, "客服 小王", "转接对话理由:客户要求", "v9");
    balloon->ShowBalloonWnd(16, "客服 小李", "下午开会", "op2");
    balloon->ShowHistoryWnd();
    struct Shot {
        QWidget* window;
        QSize size;
        const char* name;
    };
    const Shot shots[] = {
        {&windows->Request(), QSize(197, 89), "request"},
        {&windows->System(), QSize(194, 50), "system"},
        {&windows->Common(), QSize(293, 50), "common"},
        {&windows->History(), QSize(208, 141 - 20), "history"},
    };
    const char* dir = std::getenv("VELQUIN_SHOT_DIR");
    for (const Shot& shot : shots) {
        // grab paints the widget into an image of the widget's own size, so the size checked is
        // the window's.
        const QImage image = shot.window->grab().toImage();
        EXPECT_EQ(image.size(), shot.size) << shot.name;
        if (dir) image.save(QString::fromUtf8(dir) + "/" + shot.name + ".png");
    }
}

}  // namespace
}  // namespace Kestrum::Velquin
