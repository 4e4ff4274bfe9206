/*
 * Drives the options dialog on a logged-in fixture: Load puts Config.ini text in place, Make
 * builds a shown TOptionForm with a scripted wave-file chooser and a counted network-settings
 * callback, and each test works the named child widgets or calls the form's handlers directly.
 * Results are read from the config singletons, where the alert settings are lines split from
 * Popups and Audios and indexed by event, and from the grid's cells and NotifyList. OK is
 * Button1Click and Cancel is Button2Click; the proxy test runs against a simulated proxy and a
 * small HTTP server, pumping events until it finishes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "ItemViewClicks.h"
#include "LoginTestSupport.h"
#include "config/AlertConfig.h"
#include "config/EvalueConfig.h"
#include "config/GeneralConfig.h"
#include "config/HotKeyConfig.h"
#include "config/ProxyConfig.h"
#include "config/ServerConfig.h"
#include "config/TextList.h"
#include "sim/SimProxy.h"
#include "support/FileCalls.h"
#include "support/RecordingNotices.h"
#include "support/WaitLimit.h"
#include "ui/main/options/TOptionForm.h"

namespace Kestrum::Velquin {
namespace {

namespace T = Kestrum::Test;

class OptionForm : public T::LoginFixture {
protected:
    // Privilege on yields the full grid of 17 event rows; off yields 16 and shifts rows against
    // events.
    std::unique_ptr<TOptionForm> Make(bool privilege = true) {
        TOptionForm::Options options;
        // The chooser returns whatever chosen holds when it is asked, so a test sets chosen before
        // picking the menu item; an empty optional acts as a cancelled choice.
        options.chooseWaveFile = [this](QWidget*) { return chosen; };
        options.openNetworkSettings = [this] { ++settingsOpened; };
        auto form = std::make_unique<TOptionForm>(player, nullptr, std::move(options));
        form->SetPrivilege(privilege);
        // The form is shown so the isVisible and isVisibleTo checks mean something.
        form->show();
        return form;
    }
    template <class W>
    static W* Child(TOptionForm& form, const char* name) {
        // Children are found by object name; a missing one fails the test and prints the name.
        W* w = form.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static std::vector<std::string> Popups() {
        return AppConfig::SplitLines(AppConfig::AlertConfig::Instance().GetPopups());
    }
    static std::vector<std::string> Audios() {
        return AppConfig::SplitLines(AppConfig::AlertConfig::Instance().GetAudios());
    }
    static std::string Cell(TOptionForm& form, int row, int column) {
        // Column 1 shows the sound flag as "Y" or "N", column 2 the popup flag, and column 3 the
        // sound file or "[系统默认]".
        return form.Grid()->item(row, column)->text().toStdString();
    }

    // Each play is recorded as text: "file:" plus a path for a chosen file, "res:" plus a name for
    // a built-in sound.
    T::RecordingSoundPlayer player;
    std::optional<QString> chosen;
    int settingsOpened = 0;
};

TEST_F(OptionForm, ShowsTheSettingsAndTheDefaults) {
    // The loaded hot key values 17 and 70 are expected to show as Ctrl and F.
    Load("[HotKey]\r\nChatShift=17\r\nChatKey=70\r\nFastSendStyle=0\r\n");
    auto form = Make();
    EXPECT_EQ(form->windowTitle().toStdString(), "选项");
    EXPECT_EQ(Child<QComboBox>(*form, "ComboBox_ProxyType")->currentIndex(), 2);  // no proxy
    EXPECT_FALSE(Child<QWidget>(*form, "Panel_Http")->isVisibleTo(form.get()));
    EXPECT_EQ(Child<QLineEdit>(*form, "Edit_ProxyPort")->text(), QStringLiteral("0"));
    EXPECT_EQ(Child<QComboBox>(*form, "ComboBox_Shift")->currentText(), QStringLiteral("Ctrl"));
    EXPECT_EQ(Child<QComboBox>(*form, "ComboBox_Key")->currentText(), QStringLiteral("F"));
    EXPECT_TRUE(Child<QRadioButton>(*form, "RadioButton_MSN")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(*form, "CheckBox_AutoRun")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(*form, "CheckBox_AutoAway")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(*form, "AdvSpinEdit_Time")->value(), 5);
    EXPECT_TRUE(Child<QCheckBox>(*form, "CheckBox1")->isChecked());
    // A switch that is hidden by default, so the check uses isVisibleTo rather than isChecked.
    EXPECT_FALSE(Child<QCheckBox>(*form, "CheckBox_CloseLongChat")->isVisibleTo(form.get()));
    // No [Alert] keys: every event "Y", "Y", "[系统默认]"; both close-all boxes clear.
    ASSERT_EQ(form->Grid()->rowCount(), 17);
    for (int r = 0; r < 17; ++r) {
        EXPECT_EQ(Cell(*form, r, 1), "Y");
        EXPECT_EQ(Cell(*form, r, 2), "Y");
        EXPECT_EQ(Cell(*form, r, 3), "[系统默认]");
    }
    EXPECT_FALSE(Child<QCheckBox>(*form, "CheckBox_CloseAllSound")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(*form, "CheckBox_CloseAllNotify")->isChecked());
    // The spin box follows its switch.
    Child<QCheckBox>(*form, "CheckBox_AutoAway")->click();
    EXPECT_FALSE(Child<QSpinBox>(*form, "AdvSpinEdit_Time")->isEnabled());
}

TEST_F(OptionForm, WithoutTheInvitationSwitchRowsActOnTheEventTheyShow) {
    Load();
    auto form = Make(false);
    // Without the privilege one event's row is absent, so from row 2 on a row's index and its
    // event's index differ by one.
    ASSERT_EQ(form->Grid()->rowCount(), 16);
    EXPECT_EQ(Cell(*form, 2, 0), "访客进入网站");
    // Row 2 shows event 3, and the flip below must change event 3's sound, not event 2's.
    EXPECT_EQ(form->EventOfRow(2), 3);
    form->AdvColumnGrid1CheckBoxClick(2, 1);
    EXPECT_EQ(Cell(*form, 2, 1), "N");
    EXPECT_FALSE(form->NotifyList().Items()[3].sound);
    EXPECT_TRUE(form->NotifyList().Items()[2].sound);
    form->Button1Click();
    // Saved lines follow event order: event 3 is stored with flag 0 while event 2 keeps flag 1.
    EXPECT_EQ(Audios()[3], "AudioType=0__OnVisitorVisitingWeb");
    EXPECT_EQ(Audios()[2], "AudioType=1__OnMyInviteRefused");
}

// A click on a check cell flips its flag once, also where the desktop runs items on a single
// click; Enter or a double click on a cell adds no flip of its own.
TEST_F(OptionForm, ACheckCellFlipsOncePerClick) {
    Load();
    T::SingleClickActivationStyle singleClick;  // outlives the dialog
    auto form = Make();
    // The grid's page is selected so the clicks land on visible cells.
    form->SelectPage(1);
    QTableWidget* grid = form->Grid();
    grid->setStyle(&singleClick);
    // One click on a sound cell under the single-click style flips it from "Y" to "N" exactly
    // once.
    T::ClickEntry(grid, grid->model()->index(0, 1));
    EXPECT_EQ(Cell(*form, 0, 1), "N");
    EXPECT_FALSE(form->NotifyList().Items()[0].sound);
    // The default style is restored before the double click, whose first click alone flips the
    // popup cell.
    grid->setStyle(nullptr);
    T::DoubleClickEntry(grid, grid->model()->index(0, 2));  // its first click flips it
    EXPECT_EQ(Cell(*form, 0, 2), "N");
    grid->setCurrentCell(0, 1);
    grid->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(grid, key);
    // Return and Enter on the sound cell leave it at "N".
    EXPECT_EQ(Cell(*form, 0, 1), "N");
    EXPECT_FALSE(form->NotifyList().Items()[0].sound);
}

TEST_F(OptionForm, DefaultsThenOk) {
    Load();
    auto form = Make();
    form->Button_DefaultClick();
    // Defaults set row 1's sound to "N", which the saved line for event 1 then carries as flag 0.
    EXPECT_EQ(Cell(*form, 1, 1), "N");
    form->Button1Click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(Audios()[0], "AudioType=1__OnOperatorTransferChatToMe");
    // The popup lines store "1" and "2", not the grid's "Y" and "N".
    EXPECT_EQ(Popups()[0], "1");
    EXPECT_EQ(Audios()[1], "AudioType=0__OnMyTransferRefused");
    EXPECT_EQ(Popups()[1], "2");
}

TEST_F(OptionForm, CloseAllBoxesLockTheirColumnAndSwitchEverythingOff) {
    Load();
    auto form = Make();
    auto* sound = Child<QCheckBox>(*form, "CheckBox_CloseAllSound");
    sound->click();
    // Checking the box makes the sound column read-only.
    EXPECT_TRUE(form->SoundColumnReadOnly());
    form->AdvColumnGrid1CheckBoxClick(0, 1);  // read-only: no change
    EXPECT_EQ(Cell(*form, 0, 1), "Y");
    form->AdvColumnGrid1CheckBoxClick(0, 2);  // the other column still flips
    EXPECT_EQ(Cell(*form, 0, 2), "N");
    form->Button1Click();
    // The first 13 characters of a line are "AudioType=" plus the flag and "__"; with all sound
    // closed every line carries flag 0 while the sound name after it is kept.
    for (const std::string& line : Audios()) EXPECT_EQ(line.substr(0, 13), "AudioType=0__");
    EXPECT_EQ(Audios()[4], "AudioType=0__OnVisitorChattingWithMe");
    // Event 0's popup was flipped off above and is stored as "2"; event 1's is untouched and stays
    // "1".
    EXPECT_EQ(Popups()[0], "2");
    EXPECT_EQ(Popups()[1], "1");
    // Shown again: every sound off checks the box and locks the column.
    auto again = Make();
    // The box's state is not stored by itself: a fresh form checks it because every saved sound
    // flag is off.
    EXPECT_TRUE(Child<QCheckBox>(*again, "CheckBox_CloseAllSound")->isChecked());
    EXPECT_TRUE(again->SoundColumnReadOnly());
    EXPECT_FALSE(again->PopupColumnReadOnly());
}

TEST_F(OptionForm, SoundMenuAndPlayButton) {
    Load();
    auto form = Make();
    // Column 5 of a row opens the sound menu for that row and column 4 plays its sound; menu item
    // 1 asks the chooser for a file.
    form->AdvColumnGrid1ButtonClick(5, 5);
    chosen = QStringLiteral("/sounds/ding.wav");
    form->MenuItemSoundDefautClick(1);
    EXPECT_EQ(Cell(*form, 5, 3), "/sounds/ding.wav");
    form->AdvColumnGrid1ButtonClick(5, 4);
    // Turning the sound off keeps the chosen path in the row, as the saved line shows.
    form->AdvColumnGrid1CheckBoxClick(5, 1);  // the file kept, the sound off
    chosen.reset();
    form->AdvColumnGrid1ButtonClick(6, 5);
    form->MenuItemSoundDefautClick(1);  // cancelled: nothing changes
    // The cancelled choice leaves the row on the built-in sound, which then plays as a resource.
    EXPECT_EQ(Cell(*form, 6, 3), "[系统默认]");
    form->AdvColumnGrid1ButtonClick(6, 4);
    form->Button1Click();
    EXPECT_EQ(player.played,
              (std::vector<std::string>{"file:/sounds/ding.wav", "res:OnVisitorOffline"}));
    EXPECT_EQ(Audios()[5], "AudioType=0__/sounds/ding.wav");
    // "默认值" brings the built-in sound back.
    auto again = Make();
    again->AdvColumnGrid1ButtonClick(5, 5);
    // Menu item 0 puts the built-in sound back without asking the chooser.
    again->MenuItemSoundDefautClick(0);
    EXPECT_EQ(Cell(*again, 5, 3), "[系统默认]");
    // The whole item is compared, so the restore keeps the sound-off flag saved before and clears
    // the file path.
    EXPECT_EQ(again->NotifyList().Items()[5],
              (TNotifyList::TNotifyItem{false, true, 1, "", "OnVisitorChattingWithOthers"}));
}

TEST_F(OptionForm, GarbledPopupLinesOpenAsOff) {
    // A popup line that is not one of the stored values, here "yes", opens as off, while the sound
    // line beside it still reads as on.
    Load("[Alert]\r\nPopups.0=yes\r\nAudios.0=AudioType=1__OnOperatorTransferChatToMe\r\n");
    auto form = Make();
    EXPECT_EQ(Cell(*form, 0, 2), "N");
    EXPECT_EQ(Cell(*form, 0, 1), "Y");
}

TEST_F(OptionForm, PortThatIsNoNumberStoresNothing) {
    Load("[General]\r\nIsAutoRun=1\r\n");
    // Empty, trailing letters, negative, too large and full-width digits are all rejected the same
    // way.
    for (const char* port : {"", " 80x", "-1", "99999999999", "８０"}) {
        auto form = Make();
        Child<QComboBox>(*form, "ComboBox_ProxyType")->setCurrentIndex(1);
        Child<QLineEdit>(*form, "Edit_ProxyServer")->setText("proxy.local");
        Child<QLineEdit>(*form, "Edit_ProxyPort")->setText(QString::fromUtf8(port));
        Child<QCheckBox>(*form, "CheckBox_AutoRun")->setChecked(false);
        // An alert flip as well, to prove a rejected OK stores none of the dialog's changes.
        form->AdvColumnGrid1CheckBoxClick(0, 1);
        form->Button1Click();
        EXPECT_EQ(LastBox(), "无效的代理服务器端口！") << port;
        // The rejected OK shows the box and keeps the dialog open.
        EXPECT_TRUE(form->isVisible()) << port;
        EXPECT_EQ(AppConfig::ProxyConfig::Instance().GetType(), 1) << port;
        EXPECT_TRUE(AppConfig::GeneralConfig::Instance().GetIsAutoRun()) << port;
        EXPECT_EQ(Audios()[0], "AudioType=1__OnOperatorTransferChatToMe") << port;
    }
    auto form = Make();
    Child<QComboBox>(*form, "ComboBox_ProxyType")->setCurrentIndex(1);
    Child<QLineEdit>(*form, "Edit_ProxyServer")->setText("proxy.local");
    // Spaces around a valid port are accepted.
    Child<QLineEdit>(*form, "Edit_ProxyPort")->setText(" 3128 ");
    Child<QLineEdit>(*form, "Edit_ProxyUser")->setText("pu");
    Child<QLineEdit>(*form, "MaskEdit_ProxyPassword")->setText("密码pw");
    form->Button1Click();
    EXPECT_FALSE(form->isVisible());
    auto& proxy = AppConfig::ProxyConfig::Instance();
    // Combo index 1 is stored as proxy type 2, so index and stored value differ.
    EXPECT_EQ(proxy.GetType(), 2);
    EXPECT_EQ(proxy.GetServer(), "proxy.local");
    EXPECT_EQ(proxy.GetPort(), 3128);
    // The password is stored exactly as typed, non-ASCII part included.
    EXPECT_EQ(proxy.GetPassword(), "密码pw");
    EXPECT_EQ(Child<QLineEdit>(*form, "MaskEdit_ProxyPassword")->echoMode(), QLineEdit::Password);
}

TEST_F(OptionForm, KeysAndPreferencesAreStored) {
    Load();
    auto form = Make();
    Child<QComboBox>(*form, "ComboBox_Shift")->setCurrentIndex(0);
    // Shift index 0 and key index 25 are expected to store 17 and 90.
    Child<QComboBox>(*form, "ComboBox_Key")->setCurrentIndex(25);
    Child<QRadioButton>(*form, "RadioButton_MSN")->setChecked(true);
    Child<QCheckBox>(*form, "CheckBox2")->setChecked(true);
    Child<QCheckBox>(*form, "CheckBox3")->setChecked(true);
    Child<QCheckBox>(*form, "CheckBox_ViewInstantTyping")->setChecked(true);
    Child<QSpinBox>(*form, "AdvSpinEdit_Time")->setValue(30);
    // The settings button calls openNetworkSettings once; it does not close the dialog.
    form->Button_SettingClick();
    form->Button1Click();
    const auto& keys = AppConfig::HotKeyConfig::Instance();
    EXPECT_EQ(keys.GetChatShift(), 17);
    EXPECT_EQ(keys.GetChatKey(), 90);
    EXPECT_FALSE(keys.GetFastSendStyle());
    EXPECT_TRUE(keys.GetShiftAfterSendMsg());
    EXPECT_TRUE(AppConfig::EvalueConfig::Instance().GetIsCloseEvalueWnd());
    EXPECT_TRUE(AppConfig::EvalueConfig::Instance().GetIsViewInstantTyping());
    EXPECT_EQ(AppConfig::GeneralConfig::Instance().GetAutoStatusTime(), 30);
    EXPECT_EQ(settingsOpened, 1);
}

// OK writes Config.ini at once, in one write, so a crash after it keeps the change.
TEST_F(OptionForm, OkSavesTheFileAtOnce) {
    Load();
    auto form = Make();
    Child<QSpinBox>(*form, "AdvSpinEdit_Time")->setValue(30);
    Child<QCheckBox>(*form, "CheckBox_AutoRun")->setChecked(false);
    // The watch starts after the edits, so only the file calls made by OK are counted.
    T::FileCallWatch calls;
    form->Button1Click();
    EXPECT_EQ(calls.Renames(), 1);
    const std::string file = folder_->Read("Config.ini");
    EXPECT_NE(file.find("AutoStatusTime=30"), std::string::npos) << file;
    EXPECT_NE(file.find("IsAutoRun=0"), std::string::npos) << file;
}

TEST_F(OptionForm, CancelStoresNothing) {
    Load();
    auto form = Make();
    // The defaults would set event 1's popup to "2", as in DefaultsThenOk; after Cancel it is
    // still "1".
    form->Button_DefaultClick();
    Child<QCheckBox>(*form, "CheckBox_AutoRun")->setChecked(false);
    form->Button2Click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(AppConfig::GeneralConfig::Instance().GetIsAutoRun());
    EXPECT_EQ(Popups()[1], "1");
}

TEST_F(OptionForm, ProxyTestThroughTheSimulatedProxy) {
    T::TinyHttpServer chat;
    Sim::SimProxy proxy;
    // The test stops here if the simulated proxy cannot start.
    ASSERT_TRUE(proxy.Start());
    Load();
    // The proxy test requests go to this chat address, which the proxy's recorded requests later
    // show.
    AppConfig::ServerConfig::Instance().SetCurrentUrl(chat.BaseUrl() + "/chat");
    auto form = Make();
    Child<QComboBox>(*form, "ComboBox_ProxyType")->setCurrentIndex(1);
    auto* host = Child<QLineEdit>(*form, "Edit_ProxyServer");
    auto* port = Child<QLineEdit>(*form, "Edit_ProxyPort");

    // Inputs that cannot be tested start nothing.
    host->setText(" ");
    form->Button_TestClick();
    EXPECT_EQ(LastBox(), "请输入代理服务器地址！");
    host->setText(" 127.0.0.1 ");
    port->setText("  ");
    form->Button_TestClick();
    EXPECT_EQ(LastBox(), "请输入代理服务器端口！");
    port->setText("0");
    form->Button_TestClick();
    EXPECT_EQ(LastBox(), "无效的代理服务器端口！");
    // None of the three refused inputs started a test.
    EXPECT_FALSE(form->IsTestingProxy());

    port->setText(" " + QString::number(proxy.Port()) + " ");
    form->Button_TestClick();
    // While the test runs, OK and the proxy type are locked so the settings under test cannot
    // change.
    EXPECT_TRUE(form->IsTestingProxy());
    EXPECT_FALSE(Child<QPushButton>(*form, "Button1")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(*form, "ComboBox_ProxyType")->isEnabled());
    // Up to 15 seconds of pumped events for the test to finish.
    ASSERT_TRUE(T::PumpUntil([&] { return !form->IsTestingProxy(); }, T::WaitLimitMs(15000)));
    EXPECT_EQ(LastBox(), "代理服务器工作正常！");
    EXPECT_EQ(Boxes().back().caption, "Tarvo在线客服平台通知");
    ASSERT_FALSE(proxy.Requests().empty());
    // rfind with position 0 checks that the first request's target starts with the chat address,
    // OperatorServer and cmd=327.
    EXPECT_EQ(proxy.Requests()[0].target.rfind(chat.BaseUrl() + "/chat/OperatorServer?cmd=327", 0),
              0u);
    EXPECT_TRUE(Child<QPushButton>(*form, "Button1")->isEnabled());

    // A result after the dialog closed is dropped.
    const size_t boxes = Boxes().size();
    form->Button_TestClick();
    form->Button2Click();
    // The second run is cancelled with the dialog, and once it ends no new box has appeared.
    ASSERT_TRUE(T::PumpUntil([&] { return !form->IsTestingProxy(); }, T::WaitLimitMs(15000)));
    EXPECT_EQ(Boxes().size(), boxes);
    proxy.Stop();
}

}  // namespace
}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {
namespace {

// Each page as the operator sees it (VELQUIN_SHOT_DIR keeps the pictures); every text
// on it is a standard widget's text, which a screen reader reads.
TEST_F(OptionForm, PagesRender) {
    Load();
    auto form = Make();
    const char* dir = std::getenv("VELQUIN_SHOT_DIR");
    // Pages 0 to 3 are each selected, painted and grabbed; an empty image fails the test.
    for (int page = 0; page < 4; ++page) {
        form->SelectPage(page);
        QCoreApplication::processEvents();
        const QImage image = form->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // A picture is saved only when VELQUIN_SHOT_DIR is set.
        if (dir) image.save(QString::fromUtf8(dir) + QStringLiteral("/options%1.png").arg(page));
    }
    // Every tool button inside the grid must carry an accessible name.
    for (auto* button : form->Grid()->findChildren<QToolButton*>())
        EXPECT_FALSE(button->accessibleName().isEmpty());
}

}  // namespace
}  // namespace Kestrum::Velquin
