// The main window maximised on a 1366x768 screen with the desktop's own notice windows:
// the notices that pile up in a working session stay off the controls the operator works
// with, so a click on the knowledge pane's "…" or "推送" reaches the button. The screen
// comes from the offscreen platform's configuration (the balloon.clearance test gives it);
// on any other screen these tests skip.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "notices/Balloon_S.h"
#include "protocol/down/DownBatchCollector.h"
#include "session/VisitorListFixture.h"
#include "support/RecordingNotices.h"
#include "ui/LoginTestSupport.h"
#include "ui/main/TMainForm.h"
#include "ui/main/balloon/BalloonWindowBase.h"
#include "ui/sms/SmsChatPage.h"
#include "ui/widgets/ChatView.h"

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
    // The window's layout passes run out (a page or splitter settles in more than one) and
    // the notices follow: events until nothing moves any more.
    void Settle() {
        const auto places = [this] {
            std::vector<QRect> out{Global(form_.get())};
            for (QWidget* w : form_->findChildren<QWidget*>())
                if (w->isVisible()) out.push_back(Global(w));
            for (BalloonWindowBase* b : ShownBalloons()) out.push_back(b->geometry());
            return out;
        };
        for (int pass = 0; pass < 20; ++pass) {
            const std::vector<QRect> before = places();
            QCoreApplication::processEvents();
            if (places() == before) return;
        }
        ADD_FAILURE() << "the window kept moving";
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

// The controls the operator works with under `root`, as they lie now: every button, box,
// list, tree, tab row and input shown there (the transcripts are read, not worked with).
std::vector<std::pair<std::string, QRect>> WorkingControlsUnder(const QWidget* root) {
    std::vector<std::pair<std::string, QRect>> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
        bool inTranscript = false;
        for (const QWidget* p = w; p && p != root; p = p->parentWidget())
            if (qobject_cast<const ChatView*>(p)) inTranscript = true;
        if (inTranscript) continue;
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
            !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QAbstractItemView*>(w) &&
            !qobject_cast<QTextEdit*>(w) && !qobject_cast<QTabBar*>(w) &&
            !qobject_cast<QComboBox*>(w))
            continue;
        // Where it shows: a control scrolled partly out of its list lies where its parents
        // show it.
        QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
        for (const QWidget* p = w->parentWidget(); p;
             p = p->isWindow() ? nullptr : p->parentWidget())
            shown &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        if (shown.isEmpty()) continue;
        const QString name = w->objectName().isEmpty() ? w->accessibleName() : w->objectName();
        out.emplace_back(std::string(w->metaObject()->className()) + " " + name.toStdString(),
                         shown);
    }
    return out;
}

// Notices in every state of the knowledge pane (each page, the search settings open and
// closed) and of the SMS page (with and without a chosen chat), shown in that state or
// while the other page was in front: none covers a control the operator works with there,
// nor the status bar, and all stay on the screen's free area.
TEST_F(MainWindowNoticesTest, NoticesStayOffTheWorkingControls) {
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
        {"chat page, knowledge base", false, 1, false, false},
        {"chat page, links", false, 2, false, false},
        {"SMS page, no chat chosen", true, 0, false, false},
        {"SMS page, no chat chosen, search settings open", true, 0, true, false},
        {"SMS page, links", true, 2, false, false},
        {"SMS page, a chat chosen", true, 0, false, true},
    };
    auto selectPage = [this](bool sms) {
        if (sms) {
            form_->SelectPhoneChatTab();
        } else {
            form_->SelectChatTab();
        }
        QCoreApplication::processEvents();
    };
    for (const State& state : states) {
        for (bool shownBefore : {false, true}) {
            SCOPED_TRACE(std::string(state.name) +
                         (shownBefore ? ", notices shown on the other page" : ""));
            // Notices shown over the other page stay on screen as this one comes to front.
            if (shownBefore) {
                selectPage(!state.sms);
                ShowFullStack();
            }
            selectPage(state.sms);
            pages->setCurrentIndex(state.knowledgePage);
            if (settings->isChecked() != state.settingsOpen) settings->click();
            if (state.phoneChosen) {
                phones->setCurrentItem(phones->topLevelItem(0));
            } else {
                phones->clearSelection();
                phones->setCurrentItem(nullptr);
            }
            Settle();
            if (!shownBefore) {
                ShowFullStack();
                Settle();
            }
            ASSERT_EQ(Find("Panel_FaqSerchSet")->isVisible(),
                      state.settingsOpen && state.knowledgePage == 0);

            std::vector<std::pair<std::string, QRect>> controls = WorkingControlsUnder(
                state.sms ? static_cast<QWidget*>(form_->SmsPane()) : Find("ChatTab"));
            controls.emplace_back("StatusBar1", Global(Find("StatusBar1")));
            const std::vector<BalloonWindowBase*> shown = ShownBalloons();
            ASSERT_EQ(shown.size(), 3u);
            for (BalloonWindowBase* b : shown) {
                const QRect balloon = b->frameGeometry();
                EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(balloon));
                for (const auto& [name, rect] : controls)
                    EXPECT_FALSE(balloon.intersects(rect))
                        << b->metaObject()->className() << " covers " << name;
            }
            CloseAll();
            if (settings->isChecked()) settings->click();
        }
    }
}

// A dialog of the window (as the evaluation window) over the corner where notices stack:
// notices keep off its controls, whether they were on screen before it opened or come
// while it is open, and off the window's own controls as before.
TEST_F(MainWindowNoticesTest, NoticesStayOffTheControlsOfAnOpenDialog) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (bool shownBefore : {false, true}) {
        SCOPED_TRACE(shownBefore ? "notices shown before the dialog opened"
                                 : "notices shown while the dialog is open");
        if (shownBefore) ShowFullStack();
        QDialog dialog(form_.get());
        dialog.setWindowTitle("对话评估");
        auto* row = new QHBoxLayout(&dialog);
        row->addStretch(1);
        for (const char* caption : {"客户信息", "上一条", "下一条", "保存", "关闭"})
            row->addWidget(new QPushButton(QString::fromUtf8(caption), &dialog));
        // Its button row lies along the bottom right of the screen.
        dialog.setGeometry(screen.right() - 700, screen.bottom() - 120, 680, 80);
        dialog.show();
        Settle();
        if (!shownBefore) {
            ShowFullStack();
            Settle();
        }
        std::vector<std::pair<std::string, QRect>> controls = WorkingControlsUnder(&dialog);
        ASSERT_EQ(controls.size(), 5u);
        for (const auto& control : WorkingControlsUnder(Find("ChatTab")))
            controls.push_back(control);
        controls.emplace_back("StatusBar1", Global(Find("StatusBar1")));
        const std::vector<BalloonWindowBase*> shown = ShownBalloons();
        ASSERT_EQ(shown.size(), 3u);
        for (BalloonWindowBase* b : shown) {
            const QRect balloon = b->frameGeometry();
            EXPECT_TRUE(screen.contains(balloon));
            for (const auto& [name, rect] : controls)
                EXPECT_FALSE(balloon.intersects(rect))
                    << b->metaObject()->className() << " covers " << name;
        }
        CloseAll();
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
