#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <QWebEngineView>
#include <filesystem>
#include <memory>

#include "platform/Dialogs.h"
#include "support/TestSupport.h"
#include "ui/util/NameText.h"
#include "ui/util/QtTranslations.h"
#include "ui/util/TCppWebBrowserHelper.h"
#include "ui/util/TCtlBalloon.h"
#include "ui/util/ToggleTreeExpand.h"

namespace V = Kestrum::Velquin;
using V::TCtlBalloon;

namespace {

// The application object of the test program: made before the first test (unless one
// exists already) and destroyed after the last, while Qt is still whole.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() != nullptr) return;
        // The browser engine refuses to start its sandbox as root; tests do not need it.
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[17] = "velquin_ui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

QApplication& App() {
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

void DeletePosted() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A: A1 (A1a), A2; B: B1 -- all collapsed.
struct TwoLevelTree {
    TwoLevelTree() {
        a = new QTreeWidgetItem(&tree, {"A"});
        a1 = new QTreeWidgetItem(a, {"A1"});
        a1a = new QTreeWidgetItem(a1, {"A1a"});
        a2 = new QTreeWidgetItem(a, {"A2"});
        b = new QTreeWidgetItem(&tree, {"B"});
        b1 = new QTreeWidgetItem(b, {"B1"});
        new QTreeWidgetItem(b1, {"B1a"});
    }
    QApplication& app = App();  // before any widget
    QTreeWidget tree;           // owns the items
    QTreeWidgetItem *a, *a1, *a1a, *a2, *b, *b1;
};

}  // namespace

TEST(UiHelper, ToggleTreeExpandShowsLevelsThenEverything) {
    TwoLevelTree t;
    t.a1->setExpanded(true);
    t.a1a->setExpanded(true);
    QToolButton button;
    button.setText("+");

    V::ToggleTreeExpand(&t.tree, &button);
    EXPECT_EQ(button.text(), "-");
    EXPECT_EQ(button.property("imageIndex").toInt(), 5);
    EXPECT_TRUE(t.a->isExpanded());
    EXPECT_TRUE(t.b->isExpanded());
    EXPECT_FALSE(t.a1->isExpanded());
    EXPECT_FALSE(t.a1a->isExpanded());  // collapsed with its level-1 parent
    EXPECT_FALSE(t.a2->isExpanded());
    EXPECT_FALSE(t.b1->isExpanded());
    EXPECT_EQ(t.tree.currentItem(), t.a);

    // Second press: everything expands except a collapsed first node.
    t.a->setExpanded(false);
    V::ToggleTreeExpand(&t.tree, &button);
    EXPECT_EQ(button.text(), "+");
    EXPECT_EQ(button.property("imageIndex").toInt(), 4);
    EXPECT_FALSE(t.a->isExpanded());
    EXPECT_TRUE(t.a1->isExpanded());
    EXPECT_TRUE(t.a1a->isExpanded());
    EXPECT_TRUE(t.b->isExpanded());
    EXPECT_TRUE(t.b1->isExpanded());
    EXPECT_EQ(t.tree.currentItem(), t.a);
}

TEST(UiHelper, ToggleTreeExpandWithoutButtonOrNodes) {
    TwoLevelTree t;
    t.b1->setExpanded(true);
    V::ToggleTreeExpand(&t.tree, nullptr);
    EXPECT_TRUE(t.a->isExpanded());
    EXPECT_TRUE(t.b->isExpanded());
    EXPECT_FALSE(t.b1->isExpanded());

    QTreeWidget empty;
    QToolButton button;
    button.setText("+");
    V::ToggleTreeExpand(&empty, &button);
    EXPECT_EQ(button.text(), "-");
    EXPECT_EQ(empty.currentItem(), nullptr);
}

TEST(UiHelper, BalloonAnchorPoints) {
    const QRect rect(10, 20, 11, 20);  // left 10, top 20, right 21, bottom 40
    const struct {
        int anchor;
        QPoint point;
    } cases[] = {
        {0, {10, 20}}, {1, {15, 20}}, {2, {21, 20}}, {3, {10, 40}},
        {4, {15, 40}}, {5, {21, 40}}, {9, {15, 30}}, {-1, {15, 30}},
    };
    for (const auto& c : cases) EXPECT_EQ(TCtlBalloon::GetAnchorPoint(rect, c.anchor), c.point);
}

TEST(UiHelper, OneNonPersistentTipAtATime) {
    App();
    QWidget window;
    auto* control = new QWidget(&window);
    window.show();

    auto* first = TCtlBalloon::Create("one", control, std::nullopt, 0, false, false, false, 0);
    auto* kept = TCtlBalloon::Create("kept", control, QString("t"), 1, true, true, false, 0);
    auto* second = TCtlBalloon::Create("two", control, std::nullopt, 0, false, false, false, 0);
    DeletePosted();
    EXPECT_FALSE(TCtlBalloon::Exists(first));
    EXPECT_TRUE(TCtlBalloon::Exists(kept));
    EXPECT_TRUE(TCtlBalloon::Exists(second));

    auto* third = TCtlBalloon::Create("three", control, std::nullopt, 0, false, false, false, 0);
    DeletePosted();
    EXPECT_FALSE(TCtlBalloon::Exists(second));
    EXPECT_TRUE(TCtlBalloon::Exists(kept));  // persistent tips survive later tips

    // Updating or closing a tip that is gone does nothing.
    TCtlBalloon::Update("x", control, second, QString("t"), 2);
    TCtlBalloon::Close(second);

    TCtlBalloon::Close(third);
    DeletePosted();
    EXPECT_FALSE(TCtlBalloon::Exists(third));
    EXPECT_TRUE(TCtlBalloon::Exists(kept));
}

TEST(UiHelper, TipTextIsPlainAndTrackingTipsShowAtTheAnchor) {
    App();
    auto window = std::make_unique<QWidget>();
    auto* control = new QWidget(window.get());
    control->setGeometry(10, 10, 40, 20);
    window->move(400, 300);  // room on both sides of the anchor
    window->show();

    auto* tip = TCtlBalloon::Create("<b>x</b>", control, std::nullopt, 0, true, false, true, 4);
    ASSERT_TRUE(TCtlBalloon::Exists(tip));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_LE(tip->width(), TCtlBalloon::kMaxWidth);
    const QRect screenRect(control->mapToGlobal(QPoint(0, 0)), control->size());
    EXPECT_EQ(tip->pos(), TCtlBalloon::GetAnchorPoint(screenRect, 4) - QPoint(tip->width() / 2, 0))
        << "centred below its point";
    EXPECT_EQ(tip->Text(), "<b>x</b>");

    // A tracking tip is not hidden by the mouse; a hover tip is.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(control, &leave);
    EXPECT_TRUE(tip->isVisible());
    auto* hover = TCtlBalloon::Create("y", control, std::nullopt, 0, true, false, false, 4);
    hover->ShowAt(QPoint(0, 0));
    QCoreApplication::sendEvent(control, &leave);
    EXPECT_FALSE(hover->isVisible());
    TCtlBalloon::Close(hover);

    TCtlBalloon::Update("网络状态良好", control, tip, QString("网络状态"), 1);
    EXPECT_EQ(tip->Text(), "网络状态良好");
    EXPECT_EQ(tip->Title(), "网络状态");
    // Without a title only the text changes.
    TCtlBalloon::Update("later", control, tip, std::nullopt, 3);
    EXPECT_EQ(tip->Title(), "网络状态");

    // The tip belongs to the control's parent window: it outlives the control and goes
    // with the window, after which it is known to be gone.
    delete control;
    EXPECT_TRUE(TCtlBalloon::Exists(tip));
    EXPECT_EQ(tip->Control(), nullptr);
    window.reset();
    EXPECT_FALSE(TCtlBalloon::Exists(tip));
    TCtlBalloon::Update("gone", nullptr, tip, std::nullopt, 0);
}

TEST(UiHelper, ShowMessageBoxGoesThroughTheDialogs) {
    auto recording = std::make_unique<Kestrum::Platform::RecordingDialogs>();
    auto* dialogs = recording.get();
    dialogs->answer = Kestrum::Platform::Box::kIdNo;
    Kestrum::Platform::SetDialogs(std::move(recording));

    const int type = Kestrum::Platform::Box::kYesNo | Kestrum::Platform::Box::kIconQuestion;
    EXPECT_EQ(Kestrum::Platform::ShowMessageBox("继续?", "提示", type, true),
              Kestrum::Platform::Box::kIdNo);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "继续?");
    EXPECT_EQ(dialogs->shown[0].caption, "提示");
    EXPECT_EQ(dialogs->shown[0].type, type);
    EXPECT_TRUE(dialogs->shown[0].owned);
    Kestrum::Platform::SetDialogs(nullptr);
}

TEST(UiHelper, SetHtmlWritesUtf8WithCrLfAndNavigates) {
    App();
    Kestrum::Test::TempProgramFolder dir;
    QWebEngineView view;
    const std::string path = dir.File("chat.html");

    dir.Write("chat.html", "old page");
    V::TCppWebBrowserHelper::SetHtml(&view, path, "<p>中文</p>\n<p>b</p>\r\n");
    EXPECT_EQ(dir.Read("chat.html"), "<p>中文</p>\r\n<p>b</p>\r\n");  // no byte-order mark
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(QString::fromStdString(path)));

    // A folder that does not exist: nothing written, the browser keeps its page.
    const std::string missing = dir.File("no/such/folder/chat.html");
    V::TCppWebBrowserHelper::SetHtml(&view, missing, "<p>x</p>");
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(QString::fromStdString(path)));
    std::string error;
    EXPECT_FALSE(V::TCppWebBrowserHelper::WriteHtmlFile(missing, "x", error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos);

    // A relative path is written in the working folder and shown by its absolute URL.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    V::TCppWebBrowserHelper::SetHtml(&view, "relative.html", "<p>r</p>");
    std::filesystem::current_path(previous);
    EXPECT_EQ(dir.Read("relative.html"), "<p>r</p>");
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(QString::fromStdString(dir.File("relative.html"))));
}

// Qt's standard buttons read Chinese once its translations are installed (they are, by the
// project's install script).
TEST(UiHelper, QtTranslationsGiveChineseStandardButtons) {
    QTranslator* translator = V::InstallQtTranslations(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

// A combo line of a hostile name: one line, no reversing control, elided, and the whole
// name (as plain text) in its tooltip.
TEST(UiHelper, NameItemsShowTheNameSafelyWithTheWholeNameInTheTip) {
    QComboBox box;
    const std::string longName(5000, 'x');
    V::AddNameItem(&box,
                   "客服\xE2\x80\xAE"
                   "gnp.exe",
                   "o1");
    V::AddNameItem(&box, "两行\n<b>名字</b>", "o2");
    V::AddNameItem(&box, longName, "o3");
    EXPECT_EQ(box.itemText(0), QString::fromUtf8("客服\xEF\xBF\xBD"
                                                 "gnp.exe"));
    EXPECT_EQ(box.itemData(0).toString(), "o1");
    EXPECT_EQ(box.itemText(1), QString::fromUtf8("两行 <b>名字</b>"));
    EXPECT_EQ(box.itemData(1, Qt::ToolTipRole).toString(),
              QString::fromUtf8("<qt>两行 &lt;b&gt;名字&lt;/b&gt;</qt>"));
    EXPECT_EQ(box.itemText(2).size(), 32);
    EXPECT_TRUE(box.itemText(2).contains(QChar(0x2026)));
    EXPECT_EQ(box.itemData(2, Qt::ToolTipRole).toString(),
              QStringLiteral("<qt>") + QString(5000, 'x') + QStringLiteral("</qt>"));
}
