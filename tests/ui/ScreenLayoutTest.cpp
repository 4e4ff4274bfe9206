// The main window as the product composes it on the two most common small screens, with a
// panel at the bottom and a window manager's title bar: what the operator reads and types
// in keeps its room, nothing is cut at the right edge, and the boxes' captions show whole.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigModule.h"
#include "protocol/down/FunctionControl.h"
#include "session/VisitorListFixture.h"
#include "support/RecordingNotices.h"
#include "ui/main/TMainForm.h"
#include "ui/main/balloon/BalloonPictures.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/platform/QtDialogs.h"
#include "ui/widgets/FaceTextEdit.h"

using namespace Kestrum::Velquin;

namespace {

constexpr int kPanel = 32;     // the desktop's panel at the bottom
constexpr int kTitleBar = 28;  // the window manager's title bar

struct Screen {
    int width, height;
};

class ScreenLayoutTest : public Kestrum::Velquin::Test::VisitorListFixture,
                         public ::testing::WithParamInterface<Screen> {
protected:
    void TearDown() override {
        form_.reset();
        VisitorListFixture::TearDown();
    }
    // The window maximised on the screen: the screen less the panel and the title bar.
    void Make() {
        agent_->SetCompanyId("acme-trading");
        me_->LoginID = "wang.xiaoming";
        TMainForm::Parts parts;
        parts.balloonWindows = &balloons_;
        parts.sound = &sound_;
        parts.trayAvailable = [] { return false; };
        form_ = std::make_unique<TMainForm>(agent_.get(), parts);
        // The traffic counters and the SMS page on: the status bar at its fullest.
        FunctionControl m;
        m.invitation = true;
        m.sideBarItems3And4 = true;
        agent_->Events().FunctionControl.Raise(&m);
        form_->StatusBar1()->SetOnlineOperatorCount(128);
        form_->setWindowState(Qt::WindowNoState);
        form_->setGeometry(0, kTitleBar, Width(), Height());
        form_->show();
        QCoreApplication::processEvents();
    }
    int Width() const { return GetParam().width; }
    int Height() const { return GetParam().height - kPanel - kTitleBar; }
    // The splitter that holds `part`, nearest first.
    static QSplitter* SplitterOf(QWidget* part) {
        for (QWidget* w = part ? part->parentWidget() : nullptr; w; w = w->parentWidget())
            if (auto* splitter = qobject_cast<QSplitter*>(w)) return splitter;
        return nullptr;
    }
    template <class W = QWidget>
    W* Find(const char* name) const {
        W* w = form_->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Ten lines of the transcripts' text (13-pixel sans-serif) and their page margins.
    static int TenLines() {
        QFont font(QStringLiteral("sans-serif"));
        font.setPixelSize(13);
        return 10 * QFontMetrics(font).lineSpacing() + 12;
    }

    Kestrum::Test::RecordingBalloonWindows balloons_;
    Kestrum::Test::RecordingSoundPlayer sound_;
    std::unique_ptr<TMainForm> form_;
};

TEST_P(ScreenLayoutTest, TheVisitorPageGivesTheTranscriptItsRoom) {
    Make();
    form_->SelectChatTab();
    QCoreApplication::processEvents();
    QWidget* transcript = Find("CppWebBrowser_Display");
    QWidget* grid = Find<QTableView>("AdvColumnGrid_Queue");
    QWidget* input = Find("RichEdit_MsgInput");
    ASSERT_TRUE(transcript && grid && input);
    EXPECT_GE(transcript->height(), TenLines());
    // The grid shows its header and a few rows; the input a few lines.
    EXPECT_GE(grid->height(), 100);
    EXPECT_GE(input->height(), 40);
}

TEST_P(ScreenLayoutTest, TheSmsPageGivesTheTranscriptItsRoomAndKeepsSendOutOfTheNotices) {
    Make();
    form_->SelectPhoneChatTab();
    QCoreApplication::processEvents();
    QWidget* transcript = Find("CppWebBrowser_PhoneMsg");
    QWidget* input = Find("PhoneMsg_RichEdit");
    auto* send = Find<QPushButton>("PhoneMsg_send");
    ASSERT_TRUE(transcript && input && send);
    EXPECT_GE(transcript->height(), TenLines());
    EXPECT_GE(input->height(), 40);
    EXPECT_GT(transcript->height(), input->height());
    // The notices stand at the screen's right edge, as wide as the widest of them.
    const int widest = std::max({BalloonPictures::CommonBackground().width(),
                                 BalloonPictures::RequestBackground().width(),
                                 BalloonPictures::SystemBackground().width()});
    const QRect column(GetParam().width - widest, 0, widest, GetParam().height);
    const QRect button(send->mapToGlobal(QPoint(0, 0)), send->size());
    EXPECT_FALSE(button.intersects(column)) << "the send button lies under the notices";
}

TEST_P(ScreenLayoutTest, EveryStatusPanelFitsAndTheLastShowsWhole) {
    Make();
    MainStatusBar* status = form_->StatusBar1();
    const QRect bar = status->contentsRect();
    for (int i = 0; i < MainStatusBar::kPanelCount; ++i) {
        if (i == MainStatusBar::kNetButtonPanel || status->PanelWidth(i) == 0) continue;
        const QLabel* panel = status->Panel(i);
        EXPECT_LE(panel->geometry().right(), bar.right()) << "panel " << i << " is cut";
    }
    for (int i : {2, 8, 9, 10}) {
        const QLabel* panel = status->Panel(i);
        EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text()))
            << "panel " << i << " shows " << panel->text().toStdString() << " cut";
    }
}

// Every panel at its longest usual text: the general text of a record being fetched, the
// network, twelve-digit traffic counters, long login names, the administrator's role, the
// status and the online count. At 1366 pixels every text shows whole and the bar ends
// inside the window; on a narrower screen the panels still lie inside the bar.
TEST_P(ScreenLayoutTest, AtFullTextsEveryPanelShowsWholeAt1366) {
    Make();
    MainStatusBar* status = form_->StatusBar1();
    status->ShowNetLevel(0);
    status->SetOwnStatus(1);
    status->SetIdentity("shanghai-acme-trading-co", "wang.xiaoming.service01", true);
    status->ShowFlowCapacity(123456789012, 1234567, 12345);
    status->SetGeneralText(QString::fromUtf8("正在获取历史对话详细信息..."));
    QCoreApplication::processEvents();
    EXPECT_LE(status->mapTo(form_.get(), status->contentsRect().bottomRight()).x(),
              form_->width() - 1);
    const QRect bar = status->contentsRect();
    for (int i = 0; i < MainStatusBar::kPanelCount; ++i) {
        if (i == MainStatusBar::kNetButtonPanel) continue;
        const QLabel* panel = status->Panel(i);
        SCOPED_TRACE(panel->text().toStdString());
        EXPECT_LE(panel->geometry().right(), bar.right()) << "panel " << i << " is cut";
        if (Width() < 1366) continue;
        EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text()))
            << "panel " << i << " shows its text cut";
        EXPECT_EQ(panel->accessibleName(), panel->text()) << "panel " << i;
    }
}

TEST_P(ScreenLayoutTest, ABoxIsAsWideAsItsCaption) {
    Make();
    const QString caption = QString::fromUtf8("Tarvo在线客服平台通知");
    Kestrum::Ui::QtDialogs dialogs;
    dialogs.Ask("好", caption.toStdString(), Kestrum::Platform::Box::kOk, nullptr);
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    ASSERT_NE(box, nullptr);
    QCoreApplication::processEvents();
    // The caption beside at least three title-bar buttons.
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    EXPECT_GE(box->width(), title.horizontalAdvance(caption) + 3 * 24);
    EXPECT_LE(box->width(), GetParam().width);
    box->close();
}

// A splitter the operator moved starts where the window puts it on the next start: no
// place is kept, in memory or in the settings file.
TEST_P(ScreenLayoutTest, SplitterPlacesAreNotKept) {
    Make();
    auto* transcript = Find("CppWebBrowser_Display");
    ASSERT_TRUE(transcript);
    QSplitter* split = SplitterOf(transcript);
    ASSERT_NE(split, nullptr);
    const QList<int> first = split->sizes();
    ASSERT_EQ(first.size(), 2);
    // A move by the operator (the handle's own signal, as a drag raises it).
    const QList<int> moved{first[0] - 60, first[1] + 60};
    split->setSizes(moved);
    emit split->splitterMoved(moved[0], 1);
    form_.reset();
    ASSERT_TRUE(AppConfig::ConfigModule::Save());
    std::ifstream file(AppConfig::ConfigModule::ConfigPath(), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(written.find("Splitter"), std::string::npos) << written;
    Make();
    transcript = Find("CppWebBrowser_Display");
    split = SplitterOf(transcript);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->sizes(), first);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayoutTest,
                         ::testing::Values(Screen{1366, 768}, Screen{1280, 720}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
