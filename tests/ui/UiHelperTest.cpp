#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <memory>

#include "platform/Dialogs.h"
#include "ui/util/NameText.h"
#include "ui/util/QtTranslations.h"

namespace V = Kestrum::Velquin;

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

}  // namespace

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

// A combo line of a hostile name: one line, no reversing control, whole, and the name (as
// plain text) in its tooltip.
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
    EXPECT_EQ(box.itemText(2), QString(5000, 'x'));
    EXPECT_EQ(box.itemData(2, Qt::ToolTipRole).toString(),
              QStringLiteral("<qt>") + QString(5000, 'x') + QStringLiteral("</qt>"));
}
