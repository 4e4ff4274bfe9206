// The main window maximised on a 1366x768 screen with the desktop's own notice windows and
// no tray: the notices a working session brings stand at the one corner, the bottom right
// of the screen's free area, whatever the window shows and whatever it does while they are
// on screen; the request balloon stays above the plain one. The screen comes from the
// offscreen platform's configuration (the balloon.corner test gives it); on any other
// screen these tests skip.
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "notices/Balloon_S.h"
#include "protocol/down/DownBatchCollector.h"
#include "session/VisitorListFixture.h"
#include "support/RecordingNotices.h"
#include "ui/LoginTestSupport.h"
#include "ui/main/TMainForm.h"
#include "ui/main/balloon/BalloonPlacement.h"
#include "ui/main/balloon/BalloonWindowBase.h"
#include "ui/main/balloon/TBallonWnd_Common_Form.h"
#include "ui/main/balloon/TBalloonWnd_Dialog_Form.h"
#include "ui/main/balloon/TBalloonWnd_System_Form.h"
#include "ui/sms/SmsChatPage.h"

using namespace Kestrum::Velquin;

namespace {

// Records which notice window was put on top last: raising a window sends it a z-order
// change.
class RaiseOrder : public QObject {
public:
    std::vector<QObject*> raised;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange) raised.push_back(watched);
        return false;
    }
};

class MainWindowNoticesTest : public Kestrum::Velquin::Test::VisitorListFixture {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || screen->geometry().size() != QSize(1366, 768))
            GTEST_SKIP() << "needs a 1366x768 screen (the balloon.corner test gives one)";
        VisitorListFixture::SetUp();
        agent_->SetCompanyId("acme");
        me_->LoginID = "wang";
        TMainForm::Parts parts;
        parts.sound = &sound_;
        parts.trayAvailable = [] { return false; };
        form_ = std::make_unique<TMainForm>(agent_.get(), parts);
        form_->showMaximized();
        form_->SelectChatTab();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        form_.reset();
        if (agent_) VisitorListFixture::TearDown();
    }

    template <class W = QWidget>
    W* Find(const char* name) const {
        W* w = form_->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    template <class W>
    static W* Notice() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* notice = qobject_cast<W*>(w)) return notice;
        return nullptr;
    }
    std::vector<BalloonWindowBase*> Balloons() const {
        return {Notice<TBalloonWnd_System_Form>(), Notice<TBalloonWnd_Dialog_Form>(),
                Notice<TBallonWnd_Common_Form>()};
    }
    // What a working session brings at once: a system notice, a chat request and a page
    // visit.
    void ShowNotices() {
        form_->Balloon().ShowBalloonWnd(-1, "网络连接已恢复", "", "");
        form_->Balloon().ShowBalloonWnd(7, "访客: 张三 请求对话。", "7", "");
        form_->Balloon().ShowBalloonWnd(12, "访客 张三 正在访问页面", "http://shop.example/a", "");
    }
    // Every shown notice has its bottom-right corner at the corner of the screen's free area
    // (the free area reaches the screen's bottom, so the room of a tray that reports no
    // place stays free below them).
    void ExpectAllAtTheCorner() const {
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        for (BalloonWindowBase* b : Balloons()) {
            ASSERT_NE(b, nullptr);
            SCOPED_TRACE(b->metaObject()->className());
            ASSERT_TRUE(b->isVisible());
            EXPECT_EQ(b->frameGeometry().right(), free.right());
            EXPECT_EQ(b->frameGeometry().bottom(), free.bottom() - kTrayAllowance);
        }
    }
    // The window's layout passes run out (a page or strip settles in more than one).
    static void Settle() {
        for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents();
    }

    Kestrum::Test::RecordingSoundPlayer sound_;
    std::unique_ptr<TMainForm> form_;
};

// Notices shown over one state of the window stay at the corner while the window goes
// through the others (another page, a pane's page, the search settings strip, an SMS chat
// chosen), and notices shown in each state come to the same corner.
TEST_F(MainWindowNoticesTest, EveryNoticeStandsAtTheOneCornerWhateverTheWindowDoes) {
    auto* pages = Find<QTabWidget>("PageControl1");
    auto* settings = Find<QToolButton>("ToolButton_FaqSerch");
    ASSERT_TRUE(pages && settings && form_->SmsPane());
    agent_->LMDownMessageHandler([] {
        DownBatchCollector batch("http://sim.example");
        std::string xml =
            "<r><m tp=\"8001\" tm=\"1700000000001\" ph=\"13800138000\" ty=\"0\" "
            "smsId=\"s-1\">你好</m></r>";
        batch.Collect(xml);
        return std::move(batch.items.at(0).message);
    }());
    QTreeWidget* phones = form_->SmsPane()->PhoneTree();
    ASSERT_EQ(phones->topLevelItemCount(), 1);

    struct State {
        const char* name;
        bool sms;           // the SMS page in front, else the chat page
        int knowledgePage;  // FAQ, knowledge base, links
        bool settingsOpen;  // the FAQ search settings strip
        bool phoneChosen;   // an SMS chat chosen
    };
    const State states[] = {
        {"chat page, FAQ", false, 0, false, false},
        {"chat page, FAQ with the search settings open", false, 0, true, false},
        {"chat page, links", false, 2, false, false},
        {"SMS page, no chat chosen", true, 0, false, false},
        {"SMS page, a chat chosen, search settings open", true, 0, true, true},
    };
    for (bool shownBefore : {true, false}) {
        SCOPED_TRACE(shownBefore ? "notices shown before the window changed"
                                 : "notices shown in each state");
        if (shownBefore) {
            ShowNotices();
            Settle();
            ExpectAllAtTheCorner();
        }
        for (const State& state : states) {
            SCOPED_TRACE(state.name);
            if (state.sms) {
                form_->SelectPhoneChatTab();
            } else {
                form_->SelectChatTab();
            }
            pages->setCurrentIndex(state.knowledgePage);
            if (settings->isChecked() != state.settingsOpen) settings->click();
            if (state.phoneChosen) {
                phones->setCurrentItem(phones->topLevelItem(0));
            } else {
                phones->setCurrentItem(nullptr);
            }
            Settle();
            if (!shownBefore) ShowNotices();
            Settle();
            ExpectAllAtTheCorner();
            if (!shownBefore)
                for (BalloonWindowBase* b : Balloons()) b->CloseBalloon();
        }
        if (settings->isChecked()) settings->click();
    }
}

// A dialog of the window (as the evaluation window) with its buttons over the corner: the
// notices stay at the corner when it opens over them and come there while it is open.
TEST_F(MainWindowNoticesTest, AnOpenDialogLeavesTheNoticesAtTheCorner) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (bool shownBefore : {true, false}) {
        SCOPED_TRACE(shownBefore ? "notices shown before the dialog opened"
                                 : "notices shown while the dialog is open");
        if (shownBefore) ShowNotices();
        QDialog dialog(form_.get());
        dialog.setWindowTitle("对话评估");
        auto* row = new QHBoxLayout(&dialog);
        row->addStretch(1);
        for (const char* caption : {"客户信息", "上一条", "下一条", "保存", "关闭"})
            row->addWidget(new QPushButton(QString::fromUtf8(caption), &dialog));
        dialog.setGeometry(screen.right() - 700, screen.bottom() - 120, 680, 80);
        dialog.show();
        Settle();
        dialog.move(dialog.pos() - QPoint(0, 40));
        Settle();
        if (!shownBefore) ShowNotices();
        Settle();
        ExpectAllAtTheCorner();
        for (BalloonWindowBase* b : Balloons()) b->CloseBalloon();
    }
}

// The request balloon shares the corner with the plain one and stays above it: a plain
// notice after a request leaves the request on top.
TEST_F(MainWindowNoticesTest, TheRequestBalloonStaysAboveThePlainOne) {
    form_->Balloon().ShowBalloonWnd(7, "访客: 张三 请求对话。", "7", "");
    auto* request = Notice<TBalloonWnd_Dialog_Form>();
    auto* plain = Notice<TBallonWnd_Common_Form>();
    ASSERT_TRUE(request && plain);
    RaiseOrder order;
    request->installEventFilter(&order);
    plain->installEventFilter(&order);
    for (const char* page : {"http://shop.example/a", "http://shop.example/b"}) {
        SCOPED_TRACE(page);
        order.raised.clear();
        form_->Balloon().ShowBalloonWnd(12, "访客 张三 正在访问页面", page, "");
        ASSERT_TRUE(plain->isVisible());
        ASSERT_FALSE(order.raised.empty());
        EXPECT_EQ(order.raised.back(), request) << "the plain notice lies over the request";
        EXPECT_TRUE(plain->geometry().intersects(request->geometry()));
        EXPECT_EQ(plain->geometry().bottomRight(), request->geometry().bottomRight());
    }
}

}  // namespace
