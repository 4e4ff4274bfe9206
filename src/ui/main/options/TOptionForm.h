#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "notices/SoundPlayer.h"
#include "notices/TNotifyList.h"
#include "platform/MessageTarget.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace Kestrum::Ui {
class QtMessageTarget;
}
namespace Kestrum::Platform {
struct AsyDelegate;
}

namespace Kestrum::Velquin {

class ProxyTester;
struct ProxyTestDoneEventArgs;

// The options dialog ("选项"): proxy, notice and sound behaviour of the seventeen notice
// events, the send and chat-switch keys and a few preferences. It shows the settings
// objects' values when shown and writes them back on OK; nothing is stored on Cancel or
// while the proxy port is no port number. The proxy test runs on the proxy tester's
// thread and returns as window message 1924; a result after the dialog closed is
// dropped.
class TOptionForm : public QDialog, public Platform::MessageHandler {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "选项";
    static constexpr const char* kNoticeCaption = "Tarvo在线客服平台通知";
    static constexpr const char* kProxyTestDone = "OnProxyTestDoneImpl";

    struct Options {
        // Asks for a wave file; nothing when the operator cancels. Default: a file dialog.
        std::function<std::optional<QString>(QWidget* parent)> chooseWaveFile;
        // Opens the desktop's network settings ("设置"). Default: the desktop's tool.
        std::function<void()> openNetworkSettings;
    };

    explicit TOptionForm(SoundPlayer& player, QWidget* parent = nullptr, Options options = {});
    ~TOptionForm() override;

    // The invitation-notice switch (shows the row of "我的邀请对话被拒绝"); call before
    // showing.
    void SetPrivilege(bool privilege) { privilege_ = privilege; }
    // 0 proxy, 1 notices, 2 keys, 3 other.
    void SelectPage(int page);

    // --- handlers ---
    void FormShow();
    void ComboBox_ProxyTypeChange(int line);
    void Button_SettingClick();
    void Button_TestClick();
    void CheckBox_AutoAwayClick();
    // A click in the notice grid: the check columns 1 and 2, the buttons 4 and 5.
    void AdvColumnGrid1CheckBoxClick(int row, int column);
    void AdvColumnGrid1ButtonClick(int row, int column);
    // The sound menu's items: 0 "默认值", 1 "自定义..".
    void MenuItemSoundDefautClick(int tag);
    void CheckBox_CloseAllSoundClick();
    void CheckBox_CloseAllNotifyClick();
    void Button_DefaultClick();
    void Button1Click();
    void Button2Click();

    // Window message 1924.
    void HandleMessage(Platform::Message& message) override;
    void OnAsyDelegate(std::unique_ptr<Platform::AsyDelegate> delegate);
    void OnProxyTestDoneImpl(std::unique_ptr<ProxyTestDoneEventArgs> result);
    Platform::MessageTarget& Target();

    // --- state seen by tests and the main window ---
    TNotifyList& NotifyList() { return *notifyList_; }
    QTableWidget* Grid() const { return grid_; }
    // The notice event a grid row (0 = the first event row) acts on.
    int EventOfRow(int row) const;
    bool IsTestingProxy() const { return testing_; }
    bool SoundColumnReadOnly() const { return soundReadOnly_; }
    bool PopupColumnReadOnly() const { return popupReadOnly_; }
    QMenu* SoundMenu() const { return soundMenu_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildProxyPage();
    QWidget* BuildNoticePage();
    QWidget* BuildKeyPage();
    QWidget* BuildOtherPage();
    void FillGrid();
    void WriteRow(int row);
    void SetTesting(bool testing);
    int Box(const char* text);
    std::optional<int32_t> PortNumber(bool usable) const;

    SoundPlayer& player_;
    Options options_;
    std::shared_ptr<Ui::QtMessageTarget> target_;
    std::unique_ptr<TNotifyList> notifyList_;
    std::unique_ptr<ProxyTester> proxyTester_;
    bool privilege_ = false;
    bool testing_ = false;
    bool soundReadOnly_ = false;
    bool popupReadOnly_ = false;
    int menuRow_ = -1;
    std::vector<int> rowEvents_;

    QTabWidget* pages_ = nullptr;
    QComboBox* proxyType_ = nullptr;
    QWidget* panelProxyType_ = nullptr;
    QWidget* panelIE_ = nullptr;
    QWidget* panelHttp_ = nullptr;
    QLineEdit* proxyServer_ = nullptr;
    QLineEdit* proxyPort_ = nullptr;
    QLineEdit* proxyUser_ = nullptr;
    QLineEdit* proxyPassword_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QCheckBox* closeAllSound_ = nullptr;
    QCheckBox* closeAllNotify_ = nullptr;
    QMenu* soundMenu_ = nullptr;
    QComboBox* shift_ = nullptr;
    QComboBox* key_ = nullptr;
    QRadioButton* ctrlEnter_ = nullptr;
    QRadioButton* enter_ = nullptr;
    QCheckBox* shiftAfterSend_ = nullptr;
    QCheckBox* autoRun_ = nullptr;
    QCheckBox* autoAway_ = nullptr;
    QSpinBox* awayTime_ = nullptr;
    QCheckBox* splash_ = nullptr;
    QCheckBox* closeEvalue_ = nullptr;
    QCheckBox* instantTyping_ = nullptr;
    QCheckBox* closeLongChat_ = nullptr;
    QCheckBox* autoBusy_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace Kestrum::Velquin
