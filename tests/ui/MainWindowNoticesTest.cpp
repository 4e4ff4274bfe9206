// The main window maximised on a 1366x768 screen with the desktop's own notice windows:
// the notices that pile up in a working session stay off the controls the operator works
// with, so a click on the knowledge pane's "…" or "推送" reaches the button. The screen
// comes from the offscreen platform's configuration (the balloon.clearance test gives it);
// on any other screen these tests skip.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "notices/Balloon_S.h"
#include "session/VisitorListFixture.h"
#include "support/RecordingNotices.h"
#include "ui/LoginTestSupport.h"
#include "ui/main/TMainForm.h"
#include "ui/main/balloon/BalloonWindowBase.h"

using namespace Kestrum::Velquin;

namespace {

class MainWindowNoticesTest : public Kestrum::Velquin::Test::VisitorListFixture {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || screen->geometry().size() != QSize(1366, 768))
            GTEST_SKIP() << "needs a 1366x768 screen (the balloon.clearance test gives one)";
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
    static QRect Global(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }

    std::vector<BalloonWindowBase*> ShownBalloons() const {
        std::vector<BalloonWindowBase*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<BalloonWindowBase*>(w); b && b->isVisible())
                shown.push_back(b);
        return shown;
    }
    // What a working session piles up at once: a system notice, a chat request and a page
    // visit (the request balloon stays above the plain one).
    void ShowFullStack() {
        form_->Balloon().ShowBalloonWnd(-1, "网络连接已恢复", "", "");
        form_->Balloon().ShowBalloonWnd(7, "访客: 张三 请求对话。", "7", "");
        form_->Balloon().ShowBalloonWnd(12, "访客 张三 正在访问页面", "http://shop.example/a", "");
    }
    void CloseAll() {
        for (BalloonWindowBase* b : ShownBalloons()) b->CloseBalloon();
    }
    // A click where the window system would deliver it: to a notice window over the point
    // (they stay on top of every other window), else to the main window.
    void ClickAt(QPoint global) {
        QWidget* target = form_.get();
        for (BalloonWindowBase* b : ShownBalloons()) {
            const QPoint local = b->mapFromGlobal(global);
            if (b->rect().contains(local) && (b->mask().isEmpty() || b->mask().contains(local)))
                target = b;
        }
        QTest::mouseClick(target->windowHandle(), Qt::LeftButton, {},
                          target->mapFromGlobal(global));
        QCoreApplication::processEvents();
    }

    Kestrum::Test::RecordingSoundPlayer sound_;
    std::unique_ptr<TMainForm> form_;
};

// One notice and a full stack, on each page of the knowledge pane: none covers the
// pane's tabs and search rows, the chat's send and push controls or the status bar.
TEST_F(MainWindowNoticesTest, NoticesStayOffTheWorkingControls) {
    auto* pages = Find<QTabWidget>("PageControl1");
    ASSERT_NE(pages, nullptr);
    const std::vector<std::pair<int, std::vector<const char*>>> rows = {
        {0, {"AdvEditBtn_SearchStr", "ToolButton_FaqSerch", "Button_ExpandFAQTree"}},
        {1, {"AdvEditBtn_FAQLore", "ToolButton_FAQLoreSearch", "ToolButton3"}},
        {2, {"Edit_Url", "Button_Push", "Button_ExpandUrlTree"}},
    };
    for (const auto& [page, names] : rows) {
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        std::vector<std::pair<std::string, QRect>> controls;
        for (const char* name : names) {
            QWidget* w = pages->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(w, nullptr) << name;
            controls.emplace_back(name, Global(w));
        }
        controls.emplace_back("the page tabs", Global(pages->tabBar()));
        for (const char* name : {"AdvToolButton_SendMsg", "ToolBar3", "StatusBar1"})
            controls.emplace_back(name, Global(Find(name)));

        for (bool stack : {false, true}) {
            SCOPED_TRACE(std::string("page ") + std::to_string(page) +
                         (stack ? ", a full stack" : ", one notice"));
            if (stack) {
                ShowFullStack();
            } else {
                form_->Balloon().ShowBalloonWnd(7, "访客: 张三 请求对话。", "7", "");
            }
            const std::vector<BalloonWindowBase*> shown = ShownBalloons();
            ASSERT_EQ(shown.size(), stack ? 3u : 1u);
            for (BalloonWindowBase* b : shown) {
                const QRect balloon = b->frameGeometry();
                EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(balloon));
                for (const auto& [name, rect] : controls)
                    EXPECT_FALSE(balloon.intersects(rect))
                        << b->metaObject()->className() << " covers " << name;
            }
            CloseAll();
        }
    }
}

// The "…" beside the FAQ search box opens the search settings for a click at its centre
// while notices are on screen, and closes them again.
TEST_F(MainWindowNoticesTest, TheSearchSettingsButtonAnswersAClickAtItsCentre) {
    auto* button = Find<QToolButton>("ToolButton_FaqSerch");
    QWidget* strip = Find("Panel_FaqSerchSet");
    ASSERT_TRUE(button && strip);
    ShowFullStack();
    ClickAt(button->mapToGlobal(button->rect().center()));
    EXPECT_TRUE(strip->isVisible()) << "the click did not reach the button";
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(ShownBalloons().size(), 3u) << "the click closed a notice";
    // The strip pushes the row up: the next click goes where the button is now.
    ClickAt(button->mapToGlobal(button->rect().center()));
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(button->isChecked());
}

// "推送" on the link page takes the click, not a notice over it.
TEST_F(MainWindowNoticesTest, APushClickReachesTheButton) {
    auto* pages = Find<QTabWidget>("PageControl1");
    auto* push = Find<QToolButton>("Button_Push");
    ASSERT_TRUE(pages && push);
    pages->setCurrentIndex(2);
    QCoreApplication::processEvents();
    ShowFullStack();
    int clicks = 0;
    QObject::connect(push, &QToolButton::clicked, [&clicks] { ++clicks; });
    ClickAt(push->mapToGlobal(push->rect().center()));
    EXPECT_EQ(clicks, push->isEnabled() ? 1 : 0);
    EXPECT_EQ(ShownBalloons().size(), 3u) << "the click went to a notice";
}

}  // namespace
