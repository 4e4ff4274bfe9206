#pragma once
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/LoginInputCheck.h"
#include "config/RememberedOperators.h"
#include "net/Loginer.h"
#include "platform/MessageTarget.h"
#include "ui/login/DomainJoin.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

namespace Kestrum::Platform {
struct AsyDelegate;
}
namespace Kestrum::Ui {
class QtMessageTarget;
}

namespace Kestrum::Velquin {

class LinkLabel;
class ProxyTester;
class VerifyPictureDownload;
struct LoginDoneEventArgs;
struct ProxyTestDoneEventArgs;

// The modal window in which the operator logs in: company ID, operator ID, password,
// initial status, a verification code when the server asks for one, and the proxy. It
// offers the remembered company IDs and operators (AppConfig::RememberedOperators;
// passwords in the desktop's secret store, when the operator asks for it), checks the
// inputs (AppConfig::CheckLoginInputs), starts the fast-server detector and the login
// runner, shows the runner's result on the GUI thread, and on success records the
// operator in the session object, saves its inputs and closes with Accepted. It also
// offers the proxy test and the desktop's network settings. Two automatic modes log in
// by themselves: the protocol-URL login ("velquin:" on the command line) and, in
// edition 5, the domain login.
//
// Worker results (login, proxy test, verification picture) reach the window as window
// message 1924 with an AsyDelegate; nothing waits on the GUI thread.
class TVelquinLoginForm : public QDialog, public Platform::MessageHandler {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Tarvo在线客服沟通平台 登陆";
    static constexpr const char* kNoticeCaption = "Tarvo在线客服平台通知";
    static constexpr const char* kTitle = "Tarvo在线客服平台";
    // What the password box shows for a remembered password.
    static constexpr const char* kMask = "********";
    static constexpr int kMaxInputLength = 50;

    // Heights of the window's blocks, in pixels.
    static constexpr int kBannerHeight = 57;
    static constexpr int kInputPanelHeight = 85;
    static constexpr int kVerifyPanelHeight = 30;
    static constexpr int kOptionsRowHeight = 28;
    static constexpr int kButtonRowHeight = 39;
    static constexpr int kTypeRowHeight = 30;
    static constexpr int kBrowserRowHeight = 38;
    static constexpr int kHttpRowsHeight = 88;
    static constexpr int kClientWidth = 356;
    static constexpr int kPictureWidth = 450;
    static constexpr int kPictureHeight = 299;

    // Waits of the window, in milliseconds.
    static constexpr int kFocusDelayMs = 300;
    static constexpr int kWebLoginDelayMs = 2000;
    static constexpr int kDetectorWaitMs = 20000;
    static constexpr int kDetectorPollMs = 100;

    // Seams for tests; every member left empty takes the program's own behaviour.
    struct Options {
        // The first command-line argument; nothing: the process's own.
        std::optional<std::string> commandLine;
        // Learns the domain join state and calls back once (possibly at once); nothing:
        // the system's realm tools.
        std::function<void(std::function<void(DomainJoinInfo)>)> domainProbe;
        // Starts a login; nothing: the window's login runner.
        std::function<void(const Loginer::Arguments&)> loginStarter;
    };

    explicit TVelquinLoginForm(QWidget* parent = nullptr, Options options = {});
    ~TVelquinLoginForm() override;

    // True once the window decided that the program is to end (edition 6 without a
    // protocol URL, a domain login that cannot work); the entry then does not show it.
    bool TerminateRequested() const { return terminateRequested_; }

    // --- layout ---
    // 0: network panel closed; 1: browser settings; 2: HTTP proxy; 3: no proxy.
    void ShowNetworkSettings(int mode);
    int NetworkMode() const { return networkMode_; }
    bool IsCompactLayout() const { return compact_; }
    bool IsVerifyPanelShown() const { return verifyShown_; }
    // The client height the layout rules give for the current state.
    int ComputedClientHeight() const;

    // --- state seen by tests ---
    bool IsMaskShown() const { return maskShown_; }
    bool IsLoggingIn() const { return loggingIn_; }
    bool IsTestingProxy() const { return testingProxy_; }
    // True while nothing goes on but waiting for the operator's input: the ordinary
    // layout, no login, proxy test or domain check running.
    bool AwaitsOperator() const {
        return !compact_ && !loggingIn_ && !testingProxy_ && !probing_ && !terminateRequested_;
    }
    int StatusIndex() const { return statusIndex_; }
    const std::string& VerifyPictureUrl() const { return verifyPictureUrl_; }
    const std::string& SingleSignOnToken() const { return token_; }
    bool HasVerifyPicture() const;

    // --- handlers ---
    void Button_LoginClick();
    void Button_CancelClick();
    void Button_ProxyClick();
    void Button_TestClick();
    void Button_ClearClick();
    void Button_SettingClick();
    void Label_ShowCodeClick();
    void ComboBox_ProxyTypeChange(int index);
    void ComboBoxOperatorIDChange();
    void MaskEditPasswordEnter();
    void MaskEditPasswordExit();
    void MenuItem_MyStateOnline2Click(int pictureIndex);
    void Timer1Timer();
    void Timer_WebLoginTimer();

    // The input checks; each failure shows its box and stops the login.
    bool CheckValidate();
    bool CheckInput();

    // Window message 1924 and the worker results it carries.
    void HandleMessage(Platform::Message& message) override;
    void OnAsyDelegate(std::unique_ptr<Platform::AsyDelegate> delegate);
    void OnLoginDoneImpl(std::intptr_t sender, std::unique_ptr<LoginDoneEventArgs> result);
    void OnProxyTestDoneImpl(std::intptr_t sender, std::unique_ptr<ProxyTestDoneEventArgs> result);
    // The bytes of a downloaded verification picture (`ok` false: the download failed).
    void OnVerifyPictureDoneImpl(bool ok, const std::string& bytes);

    // Saves the inputs after a successful login.
    void ActionSaveConfig();

    // The message target of the window (worker closures post to it).
    Platform::MessageTarget& Target();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void DomainLogin(const DomainJoinInfo& info);
    void WebLogin();
    void CompactLayout();
    void NormalLayout();
    void SetFrame(Qt::WindowFlags flags);
    void UpdateHeight();
    void SetInputsEnabled(bool enabled);
    void EndLoginState();
    void RequestTerminate();
    void StartLogin();
    void WaitForDetector();
    // Asks whether to download the new version and opens the download page if so; true
    // when the operator agreed.
    bool OfferDownload(const char* question, int type);
    // The boxes as the input checks read them.
    AppConfig::LoginInputs Inputs() const;

    // The listed entry the operator box shows; -1 when its text names none.
    int SelectedEntry() const;
    // The password remembered for an entry under the company box's ID.
    std::optional<std::string> RememberedPassword(int entry) const;
    // Appends an entry to the list and to the operator box.
    void AddEntry(AppConfig::RememberedOperators::Entry entry);
    void SetOperatorText(const std::string& text);
    void SetPasswordText(const std::string& text, bool mask);
    std::string CompanyText() const;
    std::string OperatorText() const;
    // The proxy type from its box, and host, port, user and password from theirs (only
    // for an HTTP proxy unless `whateverType`); a port that is not one keeps the former
    // port and logs a warning with `tag`.
    void StoreProxyBoxes(const char* tag, bool whateverType);

    Options options_;
    std::string commandLine_;
    int edition_ = 10;

    // The message target outlives the workers that post to it.
    std::shared_ptr<Ui::QtMessageTarget> target_;
    std::unique_ptr<Loginer> loginer_;
    std::unique_ptr<ProxyTester> proxyTester_;
    std::unique_ptr<VerifyPictureDownload> pictureDownload_;
    uint64_t pictureDownloads_ = 0;  // the number of the last download started

    AppConfig::RememberedOperators operators_;
    Loginer::Arguments pending_;  // the login waiting for the fast-server detector
    bool maskShown_ = false;
    std::string verifyPictureUrl_;
    std::string token_;
    int statusIndex_ = 0;
    int networkMode_ = 0;
    bool compact_ = false;
    bool verifyShown_ = false;
    bool loggingIn_ = false;
    bool testingProxy_ = false;
    bool terminateRequested_ = false;
    bool canRemember_ = false;
    bool probing_ = false;  // the domain check runs
    int detectorPolls_ = 0;

    QTimer timer1_;
    QTimer webLoginTimer_;
    QTimer detectorTimer_;

    // Controls (owned by the window through Qt's parent links).
    QLabel* banner_ = nullptr;
    QWidget* inputBlock_ = nullptr;
    QWidget* inputPanel_ = nullptr;
    QComboBox* companyBox_ = nullptr;
    QComboBox* operatorBox_ = nullptr;
    QLineEdit* passwordBox_ = nullptr;
    QWidget* verifyPanel_ = nullptr;
    QLineEdit* verifyCodeBox_ = nullptr;
    QLabel* verifyPicture_ = nullptr;
    LinkLabel* showCodeLink_ = nullptr;
    QWidget* optionsRow_ = nullptr;
    QToolButton* statusButton_ = nullptr;
    QMenu* statusMenu_ = nullptr;
    std::vector<QAction*> statusItems_;
    QCheckBox* rememberBox_ = nullptr;
    LinkLabel* clearLink_ = nullptr;
    QFrame* line_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    QPushButton* proxyButton_ = nullptr;
    QPushButton* loginButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QWidget* networkPanel_ = nullptr;
    QWidget* typeRow_ = nullptr;
    QComboBox* proxyTypeBox_ = nullptr;
    QWidget* browserRow_ = nullptr;
    QPushButton* settingButton_ = nullptr;
    QWidget* httpRows_ = nullptr;
    QLineEdit* hostBox_ = nullptr;
    QLineEdit* portBox_ = nullptr;
    QLineEdit* userBox_ = nullptr;
    QLineEdit* proxyPasswordBox_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QLabel* picture_ = nullptr;
};

}  // namespace Kestrum::Velquin
