#include "ui/main/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/AlertConfig.h"
#include "config/AutoResponseConfigurator.h"
#include "config/GeneralConfig.h"
#include "config/HotKeyConfig.h"
#include "config/ServerConfig.h"
#include "config/ViewConfig.h"
#include "crm/TCRMManager.h"
#include "face/TRichFace.h"
#include "net/ChannelCall.h"
#include "net/MainWindowLink.h"
#include "net/SRAgentController.h"
#include "net/TFastServerDetector.h"
#include "notices/Balloon_S.h"
#include "notices/HistoryMsgList.h"
#include "notices/NoticeDispatcher.h"
#include "platform/DebugOutput.h"
#include "platform/Dialogs.h"
#include "platform/HeapPolicy.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/up/ConnectionStatus.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/SendNetSpeed.h"
#include "session/BusinessAgent.h"
#include "session/ClockStep.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/chat/dialogs/ChatDialogs.h"
#include "ui/evaluation/EvaluationCenter.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/knowledge/ReplyCompleter.h"
#include "ui/main/CurrentVisitorChange.h"
#include "ui/main/InputFontControl.h"
#include "ui/main/TMainFormServices.h"
#include "ui/main/balloon/QtBalloonWindows.h"
#include "ui/main/operatorchat/OperatorChatPage.h"
#include "ui/main/operators/OperatorTreePanel.h"
#include "ui/main/shell/AdPanel.h"
#include "ui/main/shell/ApplicationActivation.h"
#include "ui/main/shell/AutoAway.h"
#include "ui/main/shell/CaptureHotKey.h"
#include "ui/main/shell/ClockPaint.h"
#include "ui/main/shell/IdleSource.h"
#include "ui/main/shell/KeepSessionProbe.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/main/shell/MainTray.h"
#include "ui/main/shell/OwnStatusDisplay.h"
#include "ui/main/shell/PluginLinks.h"
#include "ui/main/shell/QuitFlow.h"
#include "ui/main/shell/ShellPictures.h"
#include "ui/main/shell/ShellSession.h"
#include "ui/main/shell/StatusMenus.h"
#include "ui/main/sound/QtSoundPlayer.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/platform/QtMessageTarget.h"
#include "ui/records/RecordPaneWidget.h"
#include "ui/sms/SmsChatPage.h"
#include "ui/widgets/ChatPictureSources.h"
#include "ui/widgets/FaceTextEdit.h"
#include "ui/widgets/FormUi.h"
#include "util/Edition.h"
#include "util/Loger.h"
#include "util/QuitSteps.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kCaption = "Tarvo在线客服沟通平台";
constexpr const char* kBanner = "  无法连接到服务器，系统离线，您暂时无法收发任何消息";
constexpr const char* kNoticeCaption = "Tarvo在线客服平台通知";

bool Edition6() {
    return AppConfig::GeneralConfig::Instance().GetCurProgameVer() == Edition::kLumbrex;
}

using FormUi::U;

}  // namespace

namespace {

// The balloon component as the visitor list uses it: the waiting count, clearing the
// unhandled list and closing request balloons.
class BalloonVisitorNotices : public VisitorNotices {
public:
    explicit BalloonVisitorNotices(Balloon::Balloon_S& balloon) : balloon_(balloon) {}
    void UpdateWaitFormNum(int count) override { balloon_.UpdateWaitFormNum(count); }
    void Clear() override { balloon_.Clear(); }
    void CloseOtherWnd(int mode) override { balloon_.CloseOtherWnd(mode); }

private:
    Balloon::Balloon_S& balloon_;
};

TMainForm::Parts ProductParts() {
    TMainForm::Parts parts;
    // The emoticon service exists before any input shows emoticons.
    parts.faces = &TRichFace::GetInstance();
    return parts;
}
}  // namespace

TMainForm::TMainForm(QWidget* parent) : TMainForm(GetBusinessAgent(), ProductParts(), parent) {}

TMainForm::TMainForm(BusinessAgent* agent, Parts parts, QWidget* parent)
    : QMainWindow(parent),
      agent_(agent),
      parts_(std::move(parts)),
      chatPictures_(new ChatPictureSources(this)),
      services_(std::make_unique<WindowServices>(*this)) {
    // With a session object the chat page builds the real chat pane (BuildPages).
    if (!parts_.chat && !agent_) ownChat_ = std::make_unique<NullChatWorkspacePane>();
    // With a session object the SMS page builds the real SMS pane (BuildPages).
    if (!parts_.sms && !agent_) ownSms_ = std::make_unique<NullSmsChatPane>();
    if (!parts_.knowledge) ownKnowledge_ = std::make_unique<NullKnowledgePane>();
    // With a session object the chat page builds the real record pane (BuildPages).
    if (!parts_.record && !agent_) ownRecord_ = std::make_unique<NullRecordPane>();
    // Without a session object the operator panes have nothing to show.
    if (!parts_.operatorTree && !agent_)
        ownOperatorTree_ = std::make_unique<NullOperatorTreePane>();
    if (!parts_.operatorChat && !agent_)
        ownOperatorChat_ = std::make_unique<NullOperatorChatPane>();
    chat_ = parts_.chat ? parts_.chat : ownChat_.get();
    sms_ = parts_.sms ? parts_.sms : ownSms_.get();
    knowledge_ = parts_.knowledge ? parts_.knowledge : ownKnowledge_.get();
    record_ = parts_.record ? parts_.record : ownRecord_.get();

    setWindowTitle(QString::fromUtf8(kCaption));
    setAccessibleName(QString::fromUtf8(kCaption));
    resize(1100, 720);
    // The web views of the chat pages are made when first needed. The first one in a window
    // that Qt draws without GL makes it destroy and re-create the window for GL composition,
    // which shows black until it is painted again, typically just after a restore from the
    // tray. A hidden GL widget makes the window GL-composed from its creation on, where the
    // desktop has GL (without it the window is drawn as before).
    if (QOpenGLContext context; context.create()) {
        auto* composition = new QOpenGLWidget(this);
        composition->setObjectName("GLComposition");
        composition->hide();
    }
    target_ = std::make_shared<Ui::QtMessageTarget>(this, this);

    Balloon::BalloonWindows* windows = parts_.balloonWindows;
    if (!windows) {
        auto qtWindows = std::make_unique<QtBalloonWindows>();
        qtWindows->SetClickTarget(target_);
        qtBalloonWindows_ = qtWindows.get();
        ownBalloonWindows_ = std::move(qtWindows);
        windows = ownBalloonWindows_.get();
    }
    balloon_ = std::make_unique<Balloon::Balloon_S>(*windows);
    SoundPlayer* sound = parts_.sound;
    if (!sound) {
        auto player = std::make_unique<QtSoundPlayer>();
        sound = player.get();
        ownSound_ = std::move(player);
    }
    sound_ = sound;
    notices_ =
        std::make_unique<NoticeDispatcher>(*balloon_, *sound, AppConfig::AlertConfig::Instance());

    controls_ = new ControlRegistry(this);
    BuildControls();
    if (!operatorTree_)
        operatorTree_ = parts_.operatorTree ? parts_.operatorTree : ownOperatorTree_.get();
    if (!operatorChat_)
        operatorChat_ = parts_.operatorChat ? parts_.operatorChat : ownOperatorChat_.get();
    BuildTimers();
    if (agent_)
        clockStep_ = std::make_unique<ClockStep>(*agent_, AutoResponseConfigurator::GetInstance());
    FormCreate();
}

TMainForm::~TMainForm() {
    // The channels hold nothing to post to from here on, and no event reaches a pane.
    if (MainWindowLink::Global()) MainWindowLink::Global()->Reset();
    events_.Reset();
    if (visitorList_) {
        // The grid's column layout is kept for the next start.
        AppConfig::GeneralConfig::Instance().SetMinFormGridColTitle(
            FormatColumnLayout(visitorList_->GetGridColumnLayout()));
    }
}

// ---------------------------------------------------------------------------------------
// Construction

void TMainForm::BuildControls() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    BuildToolBar();
    outer->addWidget(panelToolBar_);

    panelConnectionStatus_ = new QLabel(QString::fromUtf8(kBanner), central);
    panelConnectionStatus_->setObjectName("Panel_ConnectionStatus");
    panelConnectionStatus_->setTextFormat(Qt::PlainText);
    panelConnectionStatus_->setStyleSheet(
        "QLabel { color: #C00000; background: #FFFFE1; padding: 4px; }");
    panelConnectionStatus_->setAccessibleName(QString::fromUtf8("连接状态"));
    panelConnectionStatus_->hide();
    outer->addWidget(panelConnectionStatus_);

    auto* body = new QWidget(central);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    BuildNavigation();
    row->addWidget(panelControl_);

    adPanel_ = new AdPanel(*services_, body);
    adPanel_->setObjectName("Panel_Ad");
    adPanel_->hide();
    row->addWidget(adPanel_);

    panelDisMenu_ = new QLabel("<", body);
    panelDisMenu_->setObjectName("Panel_DisMenu");
    panelDisMenu_->setTextFormat(Qt::PlainText);
    panelDisMenu_->setAlignment(Qt::AlignCenter);
    panelDisMenu_->setFixedWidth(12);
    panelDisMenu_->setToolTip(QString::fromUtf8("隐藏左边栏"));
    panelDisMenu_->setAccessibleName(QString::fromUtf8("隐藏左边栏"));
    panelDisMenu_->installEventFilter(this);
    row->addWidget(panelDisMenu_);

    auto* right = new QWidget(body);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    panelControlTip_ = new QLabel(QString::fromUtf8(" 访客对话"), right);
    panelControlTip_->setObjectName("Panel_ControlTip");
    panelControlTip_->setTextFormat(Qt::PlainText);
    rightLayout->addWidget(panelControlTip_);
    BuildPages();
    rightLayout->addWidget(allTabs_, 1);
    row->addWidget(right, 1);
    outer->addWidget(body, 1);
    setCentralWidget(central);

    BuildMenus();
    BuildStatusBar();
    BuildShell();
}

void TMainForm::BuildPages() {
    allTabs_ = new QStackedWidget(this);
    allTabs_->setObjectName("AllTabs");
    chatPage_ = new QWidget(allTabs_);
    chatPage_->setObjectName("ChatTab");
    chatPage_->setAccessibleName(QString::fromUtf8("访客对话"));
    auto* chatLayout = new QVBoxLayout(chatPage_);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    if (agent_) {
        auto* knowledgeSplit = new QSplitter(Qt::Horizontal, chatPage_);
        chatLayout->addWidget(knowledgeSplit, 1);
        auto* chatSplit = new QSplitter(Qt::Vertical, knowledgeSplit);
        if (!parts_.chat) {
            chatWorkspace_ = new ChatWorkspace(*agent_, *services_, *controls_, parts_.faces);
            chatWorkspace_->SetDialogHooks(MakeChatDialogHooks(*agent_, {parts_.faces, nullptr}));
            chat_ = chatWorkspace_;
        }
        RecordPaneWidget* recordPane = nullptr;
        if (!parts_.record) {
            recordPane =
                new RecordPaneWidget(*agent_, TCRMManager::GetInstance(), *services_, controls_);
            record_ = recordPane;
        }
        visitorNotices_ = std::make_unique<BalloonVisitorNotices>(*balloon_);
        visitorList_ =
            new VisitorListPanel(*agent_, services_.get(), visitorNotices_.get(), chatSplit);
        chatSplit->addWidget(visitorList_);
        if (chatWorkspace_) chatSplit->addWidget(chatWorkspace_);
        // The chat below the grid takes the room the window gives; the grid keeps a few
        // rows until the operator moves the splitter.
        chatSplit->setChildrenCollapsible(false);
        chatSplit->setStretchFactor(0, 0);
        chatSplit->setStretchFactor(1, 1);
        chatSplit->setSizes({150, 450});
        // Beside the visitors and the chat: the visitor's records above the knowledge pane,
        // so the chat page still fits a 1280 x 720 screen.
        auto* sideSplit = new QSplitter(Qt::Vertical, knowledgeSplit);
        if (recordPane) sideSplit->addWidget(recordPane);
        if (!parts_.knowledge) {
            knowledgePanel_ = new KnowledgePanel(*agent_, *services_, *controls_);
            if (chatWorkspace_) knowledgePanel_->SetChatToolBar(chatWorkspace_->ChatToolBar());
            sideSplit->addWidget(knowledgePanel_);
            knowledge_ = knowledgePanel_;
        }
        knowledgeSplit->setStretchFactor(0, 2);
        knowledgeSplit->setStretchFactor(1, 1);
        if (sideSplit->count() == 0) sideSplit->hide();
        connect(visitorList_, &VisitorListPanel::chatPageRequested, this,
                [this] { SelectChatTab(); });
        connect(visitorList_, &VisitorListPanel::visitorChatPageRequested, this,
                [this] { chat_->ShowVisitorChatSheet(); });
        connect(visitorList_, &VisitorListPanel::firstNavigationItemRequested, this,
                [this] { inspectorBar_->setCurrentRow(0); });
        visitorList_->SetPickAction([this](Visitor* v) {
            if (agent_) agent_->ActionPickVisitor(v);
        });
        evaluation_ =
            new EvaluationCenter(*agent_, TCRMManager::GetInstance(), chatWorkspace_, this,
                                 chatPictures_);
        controls_->Register("ActionEvaluateChat", evaluation_->EvaluateAction());
        if (chatWorkspace_) {
            chatWorkspace_->AddToolButton(evaluation_->EvaluateAction(), "ToolButton_EvaluateChat");
            evaluation_->SetChatToolBar(chatWorkspace_->ChatToolBar());
        }
        evaluation_->SetQueueCombo(visitorList_->ComboBox_WaitForEvalue);
        evaluation_->SetListDroppedQuery([v = visitorList_] {
            return v->ComboBox_WaitForEvalue->Dropped() || v->ComboBox_ChatWithMe->Dropped() ||
                   v->ComboBox_TransferChat->Dropped() || v->ComboBox_WaitFor->Dropped();
        });
        evaluation_->SetCardShower([this](Visitor* v) { record_->ShowContactCard(v); });
    }
    operatorChatPage_ = new QWidget(allTabs_);
    operatorChatPage_->setObjectName("ChatWithOperatorTab");
    operatorChatPage_->setAccessibleName(QString::fromUtf8("客服对话"));
    auto* operatorLayout = new QHBoxLayout(operatorChatPage_);
    operatorLayout->setContentsMargins(0, 0, 0, 0);
    if (agent_ && !parts_.operatorChat) {
        opChatPage_ = new OperatorChatPage(*agent_, *services_, parts_.faces, operatorChatPage_);
        operatorLayout->addWidget(opChatPage_);
        operatorChat_ = opChatPage_;
        // Its emoticon button shows as the emoticon switch says, as the chat pane's does.
        controls_->RegisterWidget("ToolButton_OpFace", opChatPage_->FaceButton());
    }
    if (agent_ && !parts_.operatorTree) {
        operatorTreePanel_ = new OperatorTreePanel(*agent_, services_.get(), operatorChatPage_);
        if (opChatPage_) {
            opChatPage_->SetOperatorTree(operatorTreePanel_);
        } else {
            operatorLayout->addWidget(operatorTreePanel_);
        }
        operatorTree_ = operatorTreePanel_;
        operatorTreePanel_->AttachOperatorCombos(
            opChatPage_ ? opChatPage_->AddresseeCombo() : nullptr,
            visitorList_ ? visitorList_->cbb_op_name : nullptr);
    }
    smsPage_ = new QWidget(allTabs_);
    smsPage_->setObjectName("PhoneChatWhitOperator");
    smsPage_->setAccessibleName(QString::fromUtf8("短信对话"));
    auto* smsLayout = new QVBoxLayout(smsPage_);
    smsLayout->setContentsMargins(0, 0, 0, 0);
    if (agent_ && !parts_.sms) {
        smsChatPage_ = new SmsChatPage(*agent_, *services_, smsPage_);
        smsLayout->addWidget(smsChatPage_);
        sms_ = smsChatPage_;
        // The SMS input gets the canned answers and its own suggestion list, emptied after
        // each message sent.
        ReplyCompleter* suggestions = ReplyCompleter::Attach(*smsChatPage_->Input(), *agent_);
        smsChatPage_->afterSend = [suggestions] { suggestions->Reset(); };
    }
    allTabs_->addWidget(chatPage_);
    allTabs_->addWidget(operatorChatPage_);
    allTabs_->addWidget(smsPage_);
    static const char* const kPageNames[15] = {
        "LeaveWordTab",     "HistoryTab",        "ConfigMgrTab",    "WebScript",
        "StyleTab",         "ManageOperator",    "MyInfo",          "AccountInfo",
        "DataAnalyze",      "NotefyTab",         "OrderManage",     "MerchantTab",
        "MessageCenterTab", "CenterplatformTab", "SmsRecordPageTab"};
    for (int type = 0; type < 15; ++type) {
        auto* page = new QWidget(allTabs_);
        page->setObjectName(kPageNames[type]);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        allTabs_->addWidget(page);
        webPages_.push_back(page);
        webFrames_.push_back(nullptr);
    }
    connect(allTabs_, &QStackedWidget::currentChanged, this, [this](int page) {
        if (previousPage_ == kChatPage && page != kChatPage) ChatTabHide();
        previousPage_ = page;
        AllTabsChange(page);
    });
}

void TMainForm::BuildStatusBar() {
    status_ = new MainStatusBar(this);
    status_->setObjectName("StatusBar1");
    setStatusBar(status_);
    progressBar_ = new QProgressBar(status_);
    progressBar_->setObjectName("ProgressBar");
    progressBar_->setAccessibleName(QString::fromUtf8("页面加载进度"));
    progressBar_->setRange(0, 100);
    progressBar_->setMaximumWidth(150);
    progressBar_->hide();
    status_->insertWidget(0, progressBar_);
    // The connection is lost for good (edition 6): the program ends.
    connect(status_, &MainStatusBar::exitRequested, this,
            [this] { OnForceCloseImpl(2, "网络故障"); });
}

// The status menus, tray, own-status display, automatic away, keep-session probe, quit,
// plug-in links, capture key and the return to the application.
void TMainForm::BuildShell() {
    if (!parts_.shell) ownShell_ = std::make_unique<AgentShellSession>(agent_);
    shell_ = parts_.shell ? parts_.shell : ownShell_.get();
    menus_ = new StatusMenus(this);
    tray_ = new MainTray(*shell_, *menus_, this);
    tray_->SetSystemBalloon([this](const QString& text) { ShowSystemBalloon(text.toStdString()); });
    connect(tray_, &MainTray::showWindowRequested, this, &TMainForm::RestoreWindow);
    connect(tray_, &MainTray::quitRequested, this, [this] { MenuItem_QuitClick(); });
    // The tray stands in for the taskbar clock of the notices: a click opens the list of
    // unhandled notices, and the desktop's own notice windows are placed at the icon.
    connect(tray_, &MainTray::clicked, this, [this] { balloon_->ShowHistoryWnd(); });
    if (qtBalloonWindows_) qtBalloonWindows_->PlaceAtTray(*tray_->Icon());
    autoAway_ = new AutoAway(*shell_, nullptr, this);
    display_ = new OwnStatusDisplay(*shell_, status_, menus_, tray_, autoAway_, this);
    connect(menus_, &StatusMenus::statusChosen, this, [this](int status) {
        autoAway_->OnMenuStatusChosen();
        shell_->SetStatus(status, true);
    });
    // The tool button "我的状态" shows the own status with the tray's picture of it (images
    // 10 to 14 are tray pictures 0 to 4), and names it in its tip, which a screen reader
    // reads as the button's description. The tool bar's picture table leaves this button
    // out, so nothing set later covers the status.
    const auto showOwnStatus = [this](int image) {
        QAction* button = Action("ToolButton_MyState2");
        if (!button || image < 10 || image > 14) return;
        button->setIcon(ShellPictures::TrayStatus(image - 10));
        button->setToolTip(QString::fromUtf8("我的状态: ") + OwnStatusText(image - 10));
    };
    connect(display_, &OwnStatusDisplay::toolButtonImageChanged, this, showOwnStatus);
    // Until the first status change the button shows what the display starts with.
    showOwnStatus(display_->ToolButtonImage());
    keepSession_ = new KeepSessionProbe(*shell_, this);
    quitFlow_ = new QuitFlow(*shell_, *services_, this);
    links_ = new PluginLinks(AppConfig::ServerConfig::Instance().GetWebSiteUrl(), this);
    connect(tray_, &MainTray::homePageRequested, this, [this] { links_->OpenHomePage(); });
    hotKey_ = new CaptureHotKey(this);
    connect(hotKey_, &CaptureHotKey::triggered, this, [this] { OnHotKey(0x44); });
    if (agent_) activation_ = new ApplicationActivation(*agent_, *services_, this);

    // The status menus: under "系统(&S)", on the tool button "我的状态", in the tray.
    QMenu* mainStatus = menus_->Menu(StatusMenus::MainMenu);
    mainStatus->setTitle(QString::fromUtf8("我的状态"));
    systemMenu_->insertMenu(Action("MenuItem_QuitSeparator"), mainStatus);
    controls_->Register("N18", mainStatus->menuAction());
    controls_->Register("MenuItem_MyState3", menus_->Menu(StatusMenus::Tray)->menuAction());
    if (QAction* button = Action("ToolButton_MyState2")) {
        button->setMenu(menus_->Menu(StatusMenus::DropDown));
        connect(button, &QAction::triggered, this,
                [this] { menus_->Menu(StatusMenus::DropDown)->popup(QCursor::pos()); });
    }
    controls_->Register("MenuItem_MyStateHide", menus_->Item(StatusMenus::MainMenu, 4));
    controls_->Register("MenuItem_MyStateHide2", menus_->Item(StatusMenus::DropDown, 4));
    controls_->Register("MenuItem_MyStateHide3", menus_->Item(StatusMenus::Tray, 4));
    controls_->Register("MenuItem_TrayICONFlash", tray_->FlashItem());
}

void TMainForm::BuildTimers() {
    clock_ = new QTimer(this);
    clock_->setObjectName("Timer_Clock");
    clock_->setInterval(1000);
    // Seconds are what it counts and shows: it wakes on whole seconds, with the other
    // timers of that kind.
    clock_->setTimerType(Qt::VeryCoarseTimer);
    connect(clock_, &QTimer::timeout, this, [this] { Timer_ClockTimer(); });
    reLogin_ = new QTimer(this);
    reLogin_->setSingleShot(true);
    connect(reLogin_, &QTimer::timeout, this, [this] { Timer_ReLoginTimer(); });
    forceClose_ = new QTimer(this);
    forceClose_->setInterval(2000);
    connect(forceClose_, &QTimer::timeout, this, [this] { Timer_ForceCloseTimer(); });
    rePlaySound_ = new QTimer(this);
    rePlaySound_->setInterval(kReminderMs);
    connect(rePlaySound_, &QTimer::timeout, this, [this] { Timer_RePlaySoundTimer(); });
    loadSubject_ = new QTimer(this);
    loadSubject_->setSingleShot(true);
    loadSubject_->setInterval(10000);
    connect(loadSubject_, &QTimer::timeout, this, [this] { TimerLoadSubjectTimer(); });
    // The heap keeps what the server's batches freed (for the speed of the next batch);
    // a while after a batch, its free pages go back to the system. Started by a batch and
    // not restarted by the ones after it: during a long burst it runs every few seconds,
    // so the memory held stays bounded while the burst costs at most one new faulting of
    // its pages per interval.
    heapReturn_ = new QTimer(this);
    heapReturn_->setSingleShot(true);
    heapReturn_->setInterval(kHeapReturnMs);
    heapReturn_->setTimerType(Qt::VeryCoarseTimer);
    connect(heapReturn_, &QTimer::timeout, this, [] { Platform::ReturnFreedHeap(); });
}

// ---------------------------------------------------------------------------------------
// Creation

void TMainForm::FormCreate() {
    using namespace AppConfig;
    ServerConfig::Instance().Save();
    // The server pages open on the fastest server; until a detection found one, on the
    // server of the login.
    if (TFastServerDetector& detector = TFastServerDetector::GetInstance(); !detector.IsFound())
        detector.SetFastUrl(ServerConfig::Instance().GetCurrentUrl());
    balloon_->ChangeLanguage("未处理的消息和对话:", "未处理的对话请求", "宋体", 134);
    ApplyEditionControls();
    // The home-page, contact and help links, read off the GUI thread.
    links_->Load(ServerConfig::Instance().GetCurrentUrl());
    SyncSendKeyMenu();
    // Every handler is installed before anything can raise an event: the cache reads
    // below are the first.
    BindEvents();
    setWindowState(windowState() | Qt::WindowMaximized);
    sound_->PlayResource("Welcome");
    ApplyViewConfig();
    UpdateStatusPanels();
    ApplyOperatorRights();
    if (agent_) {
        agent_->Read_Cache_FaqUrlFavorOperatorDepartment(0);
        agent_->Read_Cache_FaqUrlFavorOperatorDepartment(5);
        // The channels deliver nothing before the window exists; setting the link lets
        // them, and activating lifts the pause every channel was made with.
        if (MainWindowLink::Global()) MainWindowLink::Global()->Set(target_);
        agent_->ActivateAgents();
        TCRMManager::GetInstance().ListChatSubject();
        agent_->ActionVisitorInfoUrl();
        TCRMManager::GetInstance().ListCardCategory();
    }
    loadSubject_->start();
    PostNetSpeed(0);
    ApplyInputFont();
    knowledge_->CheckBox_FaqClick(GeneralConfig::Instance().GetFAQSearchType());
    record_->ShowFirstDetailsPage();
    clock_->start();
}

void TMainForm::ApplyEditionControls() {
    const int edition = AppConfig::GeneralConfig::Instance().GetCurProgameVer();
    const bool e1 = edition == 1, e2 = edition == 2, e7 = edition == 7;
    controls_->DesignShow("ToolButton_SendQuestionary", e2);
    controls_->DesignShow("ToolButton_PushChart", e2);
    if (!e2) {
        controls_->DesignShow("Menu_CopyV_PhoneNumber", e1);
        controls_->DesignShow("Menu_CopyV_Num", e1);
    } else {
        controls_->DesignShow("Menu_CopyV_PhoneNumber", false);
        controls_->DesignShow("Menu_CopyV_Num", false);
        controls_->DesignShow("ToolButton_HelpBrowse", false);
    }
    if (!e2) controls_->DesignShow("Menu_CopyV_LoginName", false);
    controls_->DesignShow("ToolButton2", e7);
    if (visitorList_) visitorList_->SetFlagColumnShown(e1);
}

void TMainForm::ApplyViewConfig() {
    const auto& view = AppConfig::ViewConfig::Instance();
    Action("MenuItem_IsStatusBar")->setChecked(view.GetIsStatusBar());
    statusBar()->setVisible(view.GetIsStatusBar());
    Action("MenuItem_IsToolBar")->setChecked(view.GetIsToolBar());
    panelToolBar_->setVisible(view.GetIsToolBar());
    if (evaluation_) evaluation_->UpdateWaitForEvalueCombo(nullptr);
}

void TMainForm::ApplyInputFont() {
    inputFont_->ApplyStored();
}

void TMainForm::UpdateStatusPanels() {
    if (!agent_) return;
    const Operator* me = agent_->GetOwnOperator();
    status_->SetIdentity(agent_->GetCompanyId(), me ? me->LoginID : std::string(),
                         me && me->Role == Operator::kRoleAdministrator);
}

// ---------------------------------------------------------------------------------------
// Message map

void TMainForm::HandleMessage(Platform::Message& message) {
    switch (message.id) {
        case Platform::Msg::kDownMessage:
            if (auto down = message.payload.Take<LMDownMessage>(); down && agent_) {
                agent_->LMDownMessageHandler(std::move(down));
                CheckOwnPermissions();
                if (!heapReturn_->isActive()) heapReturn_->start();
            }
            break;
        case Platform::Msg::kUpResponse:
            if (auto response = message.payload.Take<LMUpResponse>(); response && agent_)
                agent_->LMUpResponseHander(std::move(response));
            break;
        case Platform::Msg::kConnectionStatus:
            // Every controller in the order of its server URL; the status goes after.
            if (auto status = message.payload.Take<ConnectionStatus>(); status && agent_) {
                for (const auto& [url, controller] : agent_->GetControllers())
                    if (controller) controller->OnConnectionStatus(*status);
            }
            break;
        case Platform::Msg::kFaqFile:
            // The library the download read is swapped in; its change event reaches the pane.
            if (agent_) agent_->HandleSessionMessage(message);
            break;
        case Platform::Msg::kNetSpeed:
            if (auto speed = message.payload.Take<SendNetSpeed>())
                OnNetSpeedTest(speed->GetLevel());
            break;
        case Platform::Msg::kBalloonClick:
            if (auto item = message.payload.Take<Balloon::HistoryMsgItem>())
                OnBalloonWndClick(*item);
            break;
        case Platform::Msg::kRecordDone:
            // The command is freed whole, also when its result step throws.
            try {
                if (!agent_ || !agent_->HandleSessionMessage(message))
                    TCRMManager::GetInstance().HandleRecordDone(message);
            } catch (const std::exception& e) {
                Log().Error("TMainForm::OnCRMCommandDone", e.what());
            }
            break;
        case Platform::Msg::kChannelCall:
            RunChannelCall(message);
            UpdateStatusPanels();
            break;
        default:
            break;
    }
}

void TMainForm::CheckOwnPermissions() {
    // Rights follow the own operator's permissions whenever they change (a login receipt
    // after a relogin, for one), not only at creation.
    const Operator* me = agent_ ? agent_->GetOwnOperator() : nullptr;
    if (!me) return;
    std::vector<bool> flags(PermissionFlags::kCount);
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = me->Permissions.Get(i);
    if (me->Role != appliedRole_ || flags != appliedPermissions_) {
        ApplyOperatorRights();
        UpdateStatusPanels();
    }
}

void TMainForm::OnNetSpeedTest(int level) {
    try {
        status_->ShowNetLevel(level, Edition6());
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnNetSpeedTest", e.what());
    }
}

void TMainForm::PostNetSpeed(int elapsedMs) {
    target_->Post(
        Platform::Message(Platform::Msg::kNetSpeed, std::make_unique<SendNetSpeed>(elapsedMs)));
}

// ---------------------------------------------------------------------------------------
// Timers

void TMainForm::Timer_ClockTimer() {
    if (!clockStep_) return;
    try {
        ClockTickInput input = visitorList_ ? ClockInputFor(*visitorList_) : ClockTickInput{};
        input.quitting = quitting_;
        input.operatorChatPageShown = allTabs_->currentIndex() == kOperatorChatPage;
        input.trayFlashChecked = tray_->FlashItem()->isChecked();
        if (parts_.faces) {
            TRichFace* faces = parts_.faces;
            input.faceCodes = [faces](std::string& html) { faces->FaceCodeToHtml(html, "tarvo"); };
        }
        // The rows queued since the last second are drawn in one pass, then counted.
        const ClockRepaint repaint = clockStep_->Tick(input);
        if (!repaint.ran) return;
        if (visitorList_) PaintClockRepaint(*visitorList_, *agent_, repaint);
        if (repaint.refreshOperatorCount) operatorTree_->UpdateOnlineOperatorCount();
        tray_->Apply(repaint);
        // The reminder runs while the tray signals new tasks.
        if (repaint.traySwap == ClockRepaint::TraySwap::ToCycling) rePlaySound_->start();
        if (repaint.traySwap == ClockRepaint::TraySwap::ToStill) {
            balloon_->CloseOtherWnd(0);
            rePlaySound_->stop();
        }
    } catch (const std::exception& e) {
        Log().Error("TMainForm::Timer_ClockTimer", e.what());
        Platform::DebugOutput(std::string("TMainForm::Timer_ClockTimer ") + e.what());
    }
}

void TMainForm::Timer_RePlaySoundTimer() {
    // A notice window in sight already says that work waits.
    if (balloon_->IsHaveWndShow()) return;
    notices_->NotifyEvent(7, "有新的任务，请及时处理。", "18", "");
}

bool TMainForm::ReminderActive() const {
    return rePlaySound_->isActive();
}

void TMainForm::TimerLoadSubjectTimer() {
    if (!agent_) return;
    agent_->ActionGetFaqFile(agent_->FAQVersion, 0);
    agent_->ActionGetFaqFile(agent_->PersonFAQVersion, 1);
}

void TMainForm::Timer_ReLoginTimer() {
    try {
        if (Edition6()) {
            panelConnectionStatus_->hide();
        } else {
            panelConnectionStatus_->setText(
                U(" 正在进行第 " + std::to_string(reLoginAttempt_) + " 次重新登录,请稍候..."));
        }
    } catch (const std::exception& e) {
        Log().Log(Loger::kDebug, "TMainForm::Timer_ReLoginTimer", e.what());
    }
}

void TMainForm::Timer_ForceCloseTimer() {
    forceClose_->stop();
    OnForceCloseImpl(2, "网络故障");
}

// ---------------------------------------------------------------------------------------
// Connection, relogin, close

void TMainForm::OnConnectionChangedImpl(int connected) {
    static const char* const kOffline[] = {"MenuItem_MyPassword",
                                           "MenuItem_InvitedChating2",
                                           "MenuItem_InitiatedChating2",
                                           "MenuItem_PickVisitor2",
                                           "MenuItem_EndChating2",
                                           "MenuItem_TransferChating2",
                                           "MenuItem_ResponseTransferChating2",
                                           "MenuItem_Monitor2",
                                           "MenuItem_UnMonitor2",
                                           "MenuItem_CloseOperator2",
                                           "MenuItem_MyState3",
                                           "ToolButtonInvitedChating",
                                           "ToolButtonInitiatedChating",
                                           "ToolButtonPickVisitor",
                                           "ToolButtonEndChating",
                                           "ToolButtonTransferChating",
                                           "ToolButtonAcceptTransferChating",
                                           "ToolButton_MyState2",
                                           "ToolButton_Monitor",
                                           "ToolButton_UnMonitor",
                                           "ToolButton_CloseOperator",
                                           "ToolButton_InsertChatting",
                                           "ToolButton_ExitInsertChatting",
                                           "ToolButton_HoldUpChatting",
                                           "ToolButtoninviteJoinChat",
                                           "ToolButtonExitinviteJoinChat",
                                           "ToolButton2",
                                           "ToolButton_Capture",
                                           "ToolButton_File",
                                           "ToolButton_ViewInstantTyping"};
    if (visitorList_) visitorList_->SetConnectionLost(!connected);
    autoAway_->SetConnectionLost(!connected);
    keepSession_->SetConnectionLost(!connected);
    if (connected) {
        PostNetSpeed(0);
        if (visitorList_) visitorList_->RestoreGridQueueSelectRow();
        connectionLost_ = false;
        if (agent_) agent_->SetCurVisitor(agent_->GetCurVisitor());
        panelConnectionStatus_->hide();
        for (const char* name : kOffline) controls_->SetOffline(name, false);
        operatorChat_->SetInputEnabled(true);
        // The own status after a relogin comes from the model, not from a status event.
        UpdateStatusPanels();
        OnMyStatusChangedImpl();
        ShowSystemBalloon("与服务器的连接已恢复,您可以继续收发消息了。");
    } else {
        PostNetSpeed(-1);
        if (visitorList_) visitorList_->RestoreGridQueueSelectRow();
        connectionLost_ = true;
        ShowSystemBalloon("无法连接到服务器,请检查您的网络连接是否正常。");
        if (!Edition6()) {
            panelConnectionStatus_->setText(QString::fromUtf8(kBanner));
            panelConnectionStatus_->show();
        }
        for (const char* name : kOffline) controls_->SetOffline(name, true);
        chat_->EnableChatTools(false);
        chat_->HideTypingPreview(false);
        operatorChat_->SetInputEnabled(false);
        balloon_->Clear();
        UpdateStatusPanels();
    }
}

void TMainForm::OnAccountTypeInfoImpl(const std::string& sg, const std::string& text) {
    const AccountNotice notice = AccountNoticeFor(sg, text);
    if (notice.action == AccountNotice::Action::Show) {
        panelConnectionStatus_->setText(notice.caption);
        panelConnectionStatus_->show();
    } else if (notice.action == AccountNotice::Action::Hide) {
        panelConnectionStatus_->setText(notice.caption);
        panelConnectionStatus_->hide();
    }
}

void TMainForm::OnReLoginTimesImpl(int delayMs, int attempt) {
    if (Edition6()) {
        panelConnectionStatus_->hide();
    } else {
        const std::string when = delayMs / 1000 >= 60 ? std::to_string(delayMs / 60000) + "分钟"
                                                      : std::to_string(delayMs / 1000) + "秒";
        const std::string text =
            " " + when + "后将进行第 " + std::to_string(attempt) + " 次重新登录,请稍候...";
        panelConnectionStatus_->setText(U(text));
        Log().Debug("TMainForm.OnReLoginTimesImpl", text);
    }
    reLoginAttempt_ = attempt;
    // A delay of a second or less leaves no time for the "attempting" caption.
    if (delayMs - 1000 > 0) {
        reLogin_->start(delayMs - 1000);
    } else {
        reLogin_->stop();
    }
}

void TMainForm::OnForceCloseImpl(int reason, const std::string&) {
    // Every reason ends the console alike; the close is tried again every 2 s until the
    // window is gone.
    LogQuitStep(reason == 1   ? "logout answered: window closing"
                : reason == 2 ? "forced close: window closing"
                              : "window closing");
    closeHidesToTray_ = false;
    if (agent_) agent_->TerminateAgents();
    // The close is tried again in 2 s whichever way it goes now: an exit asked for before
    // the entry starts the application's loop is lost when that loop starts.
    forceClose_->start();
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget()) {
        // A loop runs above the main one (a dialog, box or menu, a drag, a web page's box),
        // maybe with this window on its stack: the window deleted in that loop would be
        // deleted under it. Every loop ends instead (a dialog's answered "cancel", a drag
        // dropped nowhere), and the entry deletes the window after them.
        LogQuitStep("a dialog or drag runs a loop of its own: the message loops end first");
        QCoreApplication::exit(0);
        return;
    }
    close();
}

void TMainForm::MenuItem_QuitClick() {
    quitFlow_->Quit();
}

void TMainForm::ShowSystemBalloon(const std::string& text) {
    balloon_->ShowBalloonWnd(-1, text, "", "");
}

void TMainForm::ShowFromTray() {
    tray_->ShowMainWindow();
}

void TMainForm::RestoreWindow() {
    // Only the minimised flag goes: a maximised window comes back maximised, drawn once at
    // its size, where the normal size would be laid out and drawn first and then replaced.
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    // Every show: the current visitor made current again, the grid filtered again.
    if (agent_) agent_->SetCurVisitor(agent_->GetCurVisitor());
    if (visitorList_) visitorList_->FilterQueueGrid();
    knowledge_->ShowFirstPage();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!closeHidesToTray_) {
        event->accept();
        return;
    }
    event->ignore();
    const bool tray = parts_.trayAvailable ? parts_.trayAvailable() : MainTray::Available();
    if (!tray) {
        // Without a tray a hidden window could not be brought back: it is minimised.
        showMinimized();
        return;
    }
    hide();
    tray_->ClosedToTray();
}

// ---------------------------------------------------------------------------------------
// Read-outs

QString TMainForm::ConnectionBannerText() const {
    return panelConnectionStatus_->text();
}
bool TMainForm::ConnectionBannerShown() const {
    return !panelConnectionStatus_->isHidden();
}
QString TMainForm::NetStateText() const {
    return status_->PanelText(2);
}
QString TMainForm::StatusPanelText(int panel) const {
    return status_->PanelText(panel);
}
int TMainForm::TrafficPanelWidth() const {
    return status_->PanelWidth(3);
}
bool TMainForm::ReLoginTimerActive() const {
    return reLogin_->isActive();
}
int TMainForm::ReLoginTimerInterval() const {
    return reLogin_->interval();
}
bool TMainForm::ForceCloseTimerActive() const {
    return forceClose_->isActive();
}

}  // namespace Kestrum::Velquin
