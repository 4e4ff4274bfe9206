#pragma once
#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageTarget.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/frame/PaneSeams.h"
#include "ui/frame/VisitorListSeams.h"
#include "util/Event.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QToolBar;

namespace Kestrum::Velquin {

namespace Balloon {
class BalloonWindows;
class Balloon_S;
struct HistoryMsgItem;
}  // namespace Balloon
class BusinessAgent;
class ConfigMsg;
class ControlRegistry;
class FunctionControl;
class NoticeDispatcher;
class AdPanel;
class ApplicationActivation;
class AutoAway;
class CaptureHotKey;
class CurrentVisitorChange;
class EvaluationCenter;
class ClockStep;
class KeepSessionProbe;
class MainStatusBar;
class MainTray;
class ChatPictureSources;
class ChatWorkspace;
class KnowledgePanel;
class OperatorChatPage;
class OwnStatusDisplay;
class PluginLinks;
class InputFontControl;
class QtBalloonWindows;
class QuitFlow;
class ShellSession;
class SmsChatPage;
class StatusMenus;
class OperatorTreePanel;
class SoundPlayer;
class TRichFace;
class TWebPageFrame;
class VisitorListPanel;

// The console's main window: the tool bar, the navigation bar on the left whose items
// select the pages of `AllTabs` (visitor chat, operator chat, SMS and fifteen server pages,
// each web page made when it is first shown), the connection banner, the status bar and
// the menus. It is the target of the channels' window messages (its message map); it
// places the panes, hands each its services (MainWindowServices) and the control
// registry, has each bind the session events it consumes, and binds itself only the
// events several panes share; it applies the operator's rights and the server's function
// switches to the registered controls. Creating it starts the channels. GUI thread only.
class TMainForm : public QMainWindow, public Platform::MessageHandler {
    Q_OBJECT

public:
    // The panes and services the window places; null members get stand-ins (panes that do
    // nothing) or the desktop's own (balloon windows, sounds).
    struct Parts {
        ChatWorkspacePane* chat = nullptr;
        SmsChatPane* sms = nullptr;
        KnowledgePane* knowledge = nullptr;
        RecordPane* record = nullptr;
        OperatorTreePane* operatorTree = nullptr;
        OperatorChatPane* operatorChat = nullptr;
        Balloon::BalloonWindows* balloonWindows = nullptr;
        SoundPlayer* sound = nullptr;
        // The emoticon service of the operator chat (none: codes stay text).
        TRichFace* faces = nullptr;
        // The session and settings the status bar, tray, auto-away and quit read (null:
        // over the session object given).
        ShellSession* shell = nullptr;
        // Whether an icon in the system tray can bring the window back, so closing may
        // hide it there; unset: whether the desktop shows a tray.
        std::function<bool()> trayAvailable;
    };

    // The session object is the process's (GetBusinessAgent) unless given.
    explicit TMainForm(QWidget* parent = nullptr);
    TMainForm(BusinessAgent* agent, Parts parts, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The message map; owns the message's payload.
    void HandleMessage(Platform::Message& message) override;
    const std::shared_ptr<Platform::MessageTarget>& Target() const { return target_; }

    // --- navigation bar and pages ---
    static constexpr int kNavigationItems = 24;
    enum Page { kChatPage = 0, kOperatorChatPage = 1, kSmsPage = 2, kFirstWebPage = 3 };
    void InspectorBar1ItemClick(int item);
    void SelectChatTab();
    void SelectChatWithOperatorTab();
    void SelectPhoneChatTab();
    // The server page of web-frame type 0 to 14 (made when first shown).
    void SelectWebTab(int pageType);
    void Panel_DisMenuClick();
    int CurrentPage() const;
    QString NavigationCaption(int item) const;
    bool NavigationItemShown(int item) const;
    int NavigationTag(int item) const;
    void SetNavigationTag(int item, int tag);
    QString ControlTip() const;
    // The web frame of a type; null until its page was first shown.
    TWebPageFrame* WebFrame(int pageType) const;

    // --- counters ---
    void OnUnReplyLeavewordsImpl(const std::string& count);
    void OnOpNotifyImpl(int count);
    void OnMessageCenterCountImpl(const std::string& count);

    // --- rights and switches ---
    void ApplyOperatorRights();
    // Null applies a message with no switch set.
    void OnFunctionControlImpl(FunctionControl* message);
    // Whether a named control (tool button, menu entry, separator, tab) is shown, or
    // enabled, after rights, switches and the connection state.
    bool ControlShown(const std::string& name) const;
    bool ControlEnabled(const std::string& name) const;
    QAction* Action(const std::string& name) const;
    // The registry every pane registers its controls in.
    ControlRegistry& Controls() const { return *controls_; }
    bool Privilege() const { return privilege_; }
    bool NoChatRightWarning() const { return noChatRightWarning_; }
    void SetNoChatRightWarning(bool on) { noChatRightWarning_ = on; }
    // Status panels 3 to 5 (traffic counters): their width, 140 or 0.
    int TrafficPanelWidth() const;

    // --- connection, relogin, close ---
    void OnConnectionChangedImpl(int connected);
    void OnReLoginTimesImpl(int delayMs, int attempt);
    void OnForceCloseImpl(int reason, const std::string& text);
    // "退出": asks when chats are open, then hides the window, logs out of every server
    // and closes within 2 s.
    void MenuItem_QuitClick();
    void ShowSystemBalloon(const std::string& text);
    void OnMyStatusChangedImpl();
    void OnAccountTypeInfoImpl(const std::string& sg, const std::string& text);
    bool ConnectionLost() const { return connectionLost_; }
    bool CloseHidesToTray() const { return closeHidesToTray_; }
    bool Quitting() const { return quitting_; }
    QString ConnectionBannerText() const;
    bool ConnectionBannerShown() const;
    QString NetStateText() const;
    QString StatusPanelText(int panel) const;
    bool ReLoginTimerActive() const;
    int ReLoginTimerInterval() const;
    bool ForceCloseTimerActive() const;
    // The reminder of waiting work ("有新的任务，请及时处理。" every 10 s while the tray
    // signals new tasks and no notice window shows).
    static constexpr int kReminderMs = 10000;
    static constexpr int kHeapReturnMs = 5000;
    bool ReminderActive() const;
    // Shows the window again from the tray (poll rate back to 1).
    void ShowFromTray();
    // Brings the window back in front in the state it was left in (a maximised window
    // stays maximised rather than shrinking to its normal size on the way).
    void RestoreWindow();

    // --- menus, keys, balloons ---
    void MenuItem_IsToolBarClick();
    void MenuItem_IsStatusBarClick();
    // The options dialog ("选项(&O)"), on its hot-key page for "其它快捷键设置".
    void MenuItem_ToolOptionClick(bool hotKeysPage);
    // "修改密码(&P)": the change-password dialog.
    void MenuItem_MyPasswordClick();
    // The library windows of the tools menu: "常用链接管理" (s1) and "常用文件管理"
    // (Menu_FFreUFileManger).
    void OpenLibraryWindow(const std::string& command);
    void N39Click();
    void N8Click();
    // The logo: the customer's home page (web addresses only).
    void Image1Click();
    // The application-wide shortcut hook; true when the key was taken.
    bool ApplicationEvents1ShortCut(int key, Qt::KeyboardModifiers modifiers);
    void OnHotKey(int virtualKey);
    void OnBalloonWndClick(const Balloon::HistoryMsgItem& item);
    void DelBalloonMsg(const std::string& id, int kind);
    void OnAdvertisementImpl(const std::string& url);

    // --- parts ---
    BusinessAgent* Agent() const { return agent_; }
    VisitorListPanel* VisitorList() const { return visitorList_; }
    Balloon::Balloon_S& Balloon() const { return *balloon_; }
    QStackedWidget* AllTabs() const { return allTabs_; }
    QListWidget* InspectorBar1() const { return inspectorBar_; }
    QWidget* PanelControl() const { return panelControl_; }
    QToolBar* ToolBar4() const { return toolBar_; }
    QWidget* OperatorChatTab() const { return operatorChatPage_; }
    QWidget* SmsPage() const { return smsPage_; }
    // The SMS pane of the SMS page (null when a stand-in was given or without a session).
    SmsChatPage* SmsPane() const { return smsChatPage_; }
    QWidget* ChatPage() const { return chatPage_; }
    // The chat pane of the chat page (null when a stand-in was given or without a session).
    ChatWorkspace* ChatPane() const { return chatWorkspace_; }
    MainStatusBar* StatusBar1() const { return status_; }
    MainTray* Tray() const { return tray_; }
    StatusMenus* Menus() const { return menus_; }
    AutoAway* AutoAwayStep() const { return autoAway_; }
    PluginLinks* Links() const { return links_; }
    AdPanel* PanelAd() const { return adPanel_; }
    QuitFlow* Quit() const { return quitFlow_; }
    OperatorTreePanel* OperatorTree() const { return operatorTreePanel_; }
    OperatorChatPage* OperatorChat() const { return opChatPage_; }
    InputFontControl* InputFont() const { return inputFont_; }
    // What the panes ask of the window and of each other; handed to each pane built here.
    MainWindowServices& Services() const;
    // Chat evaluation: the evaluation window, the subject panel, the queue combo.
    EvaluationCenter* Evaluation() const { return evaluation_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Construction and creation.
    void BuildControls();
    void BuildToolBar();
    void PlaceToolBarButtons();
    QAction* PlaceChatAction(const char* name, const char* text, QObject* parent = nullptr);
    void BuildNavigation();
    void BuildPages();
    void BuildMenus();
    void BuildStatusBar();
    void BuildShell();
    void BuildTimers();
    void FormCreate();
    // Has every pane bind its events, then binds the shared ones.
    void BindEvents();
    void ApplyViewConfig();
    void ApplyInputFont();
    // The send-key entries the chat pane registered show the hot-key settings.
    void SyncSendKeyMenu();
    void ApplyEditionControls();

    // Messages.
    void OnNetSpeedTest(int level);
    void PostNetSpeed(int elapsedMs);
    void CheckOwnPermissions();

    // Timers.
    void Timer_ClockTimer();
    void Timer_ReLoginTimer();
    void Timer_ForceCloseTimer();
    void TimerLoadSubjectTimer();
    void Timer_RePlaySoundTimer();

    void AllTabsChange(int page);
    void ChatTabHide();
    void SetControlTip(const QString& tip);
    void UpdateStatusPanels();

    // The window's MainWindowServices (TMainFormServices.cpp).
    class WindowServices;

    BusinessAgent* agent_;
    Parts parts_;
    // The session's chat pictures: where every chat page of the window may show pictures
    // from (a child object; what it knows ends with the window).
    ChatPictureSources* chatPictures_;
    std::unique_ptr<WindowServices> services_;
    std::unique_ptr<ChatWorkspacePane> ownChat_;
    ChatWorkspace* chatWorkspace_ = nullptr;  // the chat page's pane (a child widget)
    // The knowledge pane beside the chat (a child widget).
    KnowledgePanel* knowledgePanel_ = nullptr;
    std::unique_ptr<SmsChatPane> ownSms_;
    std::unique_ptr<KnowledgePane> ownKnowledge_;
    std::unique_ptr<RecordPane> ownRecord_;
    std::unique_ptr<OperatorTreePane> ownOperatorTree_;
    std::unique_ptr<OperatorChatPane> ownOperatorChat_;
    ChatWorkspacePane* chat_;
    SmsChatPane* sms_;
    KnowledgePane* knowledge_;
    RecordPane* record_;
    OperatorTreePane* operatorTree_;
    OperatorChatPane* operatorChat_;
    std::unique_ptr<Balloon::BalloonWindows> ownBalloonWindows_;
    QtBalloonWindows* qtBalloonWindows_ = nullptr;  // the desktop's own windows, when used
    std::unique_ptr<VisitorNotices> visitorNotices_;
    std::unique_ptr<Balloon::Balloon_S> balloon_;
    std::unique_ptr<SoundPlayer> ownSound_;
    SoundPlayer* sound_ = nullptr;
    std::unique_ptr<NoticeDispatcher> notices_;
    std::shared_ptr<Platform::MessageTarget> target_;

    ControlRegistry* controls_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QWidget* panelToolBar_ = nullptr;
    QWidget* panelControl_ = nullptr;
    QListWidget* inspectorBar_ = nullptr;
    std::vector<int> navTags_;
    QLabel* panelDisMenu_ = nullptr;
    AdPanel* adPanel_ = nullptr;
    QLabel* panelControlTip_ = nullptr;
    QLabel* panelConnectionStatus_ = nullptr;
    QStackedWidget* allTabs_ = nullptr;
    QWidget* chatPage_ = nullptr;
    QWidget* operatorChatPage_ = nullptr;
    QWidget* smsPage_ = nullptr;
    SmsChatPage* smsChatPage_ = nullptr;  // the SMS page's pane (a child widget)
    std::vector<QWidget*> webPages_;
    std::vector<TWebPageFrame*> webFrames_;
    VisitorListPanel* visitorList_ = nullptr;
    OperatorTreePanel* operatorTreePanel_ = nullptr;
    OperatorChatPage* opChatPage_ = nullptr;
    std::unique_ptr<CurrentVisitorChange> currentVisitor_;
    EvaluationCenter* evaluation_ = nullptr;  // a child of the window
    QProgressBar* progressBar_ = nullptr;
    std::unique_ptr<ShellSession> ownShell_;
    ShellSession* shell_ = nullptr;
    MainStatusBar* status_ = nullptr;
    StatusMenus* menus_ = nullptr;
    MainTray* tray_ = nullptr;
    OwnStatusDisplay* display_ = nullptr;
    AutoAway* autoAway_ = nullptr;
    KeepSessionProbe* keepSession_ = nullptr;
    QuitFlow* quitFlow_ = nullptr;
    PluginLinks* links_ = nullptr;
    InputFontControl* inputFont_ = nullptr;
    CaptureHotKey* hotKey_ = nullptr;
    ApplicationActivation* activation_ = nullptr;
    std::unique_ptr<ClockStep> clockStep_;
    QMenu* systemMenu_ = nullptr;

    QTimer* clock_ = nullptr;
    QTimer* reLogin_ = nullptr;
    QTimer* forceClose_ = nullptr;
    QTimer* loadSubject_ = nullptr;
    QTimer* rePlaySound_ = nullptr;
    QTimer* heapReturn_ = nullptr;

    int reLoginAttempt_ = 0;
    int previousPage_ = 0;
    const QEvent* lastKeyEvent_ = nullptr;
    quint64 lastKeyTime_ = 0;
    int lastKey_ = 0;
    Qt::KeyboardModifiers lastModifiers_;
    bool quitting_ = false;
    bool closeHidesToTray_ = true;
    bool connectionLost_ = false;
    bool noChatRightWarning_ = false;
    bool privilege_ = false;
    bool operatorPageShownOnce_ = false;
    bool functionApplied_ = false;
    int appliedRole_ = -1;
    std::vector<bool> appliedPermissions_;
    Util::EventBinding events_;
};

}  // namespace Kestrum::Velquin
