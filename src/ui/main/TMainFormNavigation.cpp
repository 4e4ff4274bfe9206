// The main window's navigation bar and pages, its tool bar and menus, the operator's
// rights and the server's function switches, the shortcuts and the balloon clicks.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "config/FilterConfig.h"
#include "config/GeneralConfig.h"
#include "config/HotKeyConfig.h"
#include "config/ViewConfig.h"
#include "notices/Balloon_S.h"
#include "notices/HistoryMsgList.h"
#include "notices/NoticeDispatcher.h"
#include "platform/Dialogs.h"
#include "protocol/down/ConfigMsg.h"
#include "protocol/down/FunctionControl.h"
#include "session/BusinessAgent.h"
#include "session/ControlRules.h"
#include "session/VisitorLayout.h"
#include "ui/knowledge/KnowledgeDialogs.h"
#include "ui/main/ControlRegistry.h"
#include "ui/main/TMainForm.h"
#include "ui/evaluation/EvaluationCenter.h"
#include "ui/main/dialogs/PasswordChangeService.h"
#include "ui/main/dialogs/TChangePasswordForm.h"
#include "ui/main/options/TOptionForm.h"
#include "ui/main/shell/AdPanel.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/main/shell/OwnStatusDisplay.h"
#include "ui/main/shell/PluginLinks.h"
#include "ui/main/shell/QuitFlow.h"
#include "ui/main/shell/StatusMenus.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/main/webtabs/TWebPageFrame.h"
#include "ui/util/WebPageOpener.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

struct NavItem {
    const char* caption;
    bool shown;    // at design
    int pageType;  // web-frame type, -1 for none
};

// The items by index: the index is the item's identity.
constexpr NavItem kNav[TMainForm::kNavigationItems] = {
    {"访客对话", true, -1},         {"客服对话", true, -1},         {"客服通知", false, 9},
    {"短信对话", true, -1},         {"短信记录", true, 14},         {"对话记录", true, 1},
    {"访客留言", true, 0},          {"公司信息", true, 2},          {"网页代码", true, 3},
    {"系统设置", true, 4},          {"客服管理", true, 5},          {"本人信息", true, 6},
    {"名片管理", true, 7},          {"数据分析", true, 8},          {"客服对话-Left", false, -1},
    {"客服对话-Center", false, -1}, {"客服对话-Right", false, -1},  {"成单管理", true, 10},
    {"left-短信对话", false, -1},   {"center-短信对话", false, -1}, {"right-短信对话", false, -1},
    {"商家后台", true, 11},         {"消息中心", true, 12},         {"中心平台管理", false, 13},
};

// The tip above the pages for each web-frame type.
constexpr const char* kWebTips[15] = {" 访客留言", " 对话记录",    " 公司信息", " 网页代码",
                                      " 系统设置", " 客服管理",    " 本人信息", " 名片管理",
                                      " 数据分析", " 客服通知",    "成单管理",  "商家后台",
                                      "消息中心",  "中心平台管理", " 短信记录"};

std::string NavName(int item) {
    return ControlRules::NavigationControl(item);
}

// A virtual-key code of the [HotKey] settings as a Qt key (letters and digits share their
// codes; F1 to F12 are 112 to 123).
int QtKeyOfVk(int vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    if (vk >= 112 && vk <= 123) return Qt::Key_F1 + (vk - 112);
    return -1;
}

Qt::KeyboardModifier ModifierOfVk(int vk) {
    switch (vk) {
        case 16:
            return Qt::ShiftModifier;
        case 17:
            return Qt::ControlModifier;
        case 18:
            return Qt::AltModifier;
        default:
            return Qt::NoModifier;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Controls by name

QAction* TMainForm::Action(const std::string& name) const {
    return controls_->Action(name);
}

bool TMainForm::ControlShown(const std::string& name) const {
    return controls_->Shown(name);
}

bool TMainForm::ControlEnabled(const std::string& name) const {
    return controls_->Enabled(name);
}

// ---------------------------------------------------------------------------------------
// Tool bar, navigation bar, menus

void TMainForm::BuildToolBar() {
    panelToolBar_ = new QWidget(this);
    panelToolBar_->setObjectName("Panel_ToolBar");
    auto* layout = new QVBoxLayout(panelToolBar_);
    layout->setContentsMargins(0, 0, 0, 0);
    toolBar_ = new QToolBar(panelToolBar_);
    toolBar_->setObjectName("ToolBar4");
    toolBar_->setAccessibleName(QString::fromUtf8("工具栏"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(toolBar_);
    struct Button {
        const char* name;
        const char* text;  // null: a separator
    };
    static const Button kButtons[] = {
        {"ToolButtonInvitedChating", "邀请对话"},
        {"ToolButtonInitiatedChating", "主动对话"},
        {"ToolButton9", nullptr},
        {"ToolButtonPickVisitor", "接受对话"},
        {"ToolButton14", nullptr},
        {"ToolButtonEndChating", "结束对话"},
        {"ToolButtonTransferChating", "转接对话"},
        {"ToolButtonAcceptTransferChating", "响应转接"},
        {"ToolButton5", nullptr},
        {"ToolButtoninviteJoinChat", "邀请协作"},
        {"ToolButtonExitinviteJoinChat", "退出协作"},
        {"ToolButton_InsertChatting", "插入对话"},
        {"ToolButton_ExitInsertChatting", "退出插入"},
        {"ToolButton_HoldUpChatting", "接管对话"},
        {"ToolButton_Chat_InsHold_Divide", nullptr},
        {"ToolButton13", nullptr},
        {"ToolButton_Monitor", "监控"},
        {"ToolButton_UnMonitor", "取消监控"},
        {"ToolButton16", nullptr},
        {"ToolButton_CloseOperator", "关闭客服"},
        {"ToolButton_NCloseOp", "关闭客服"},
        {"ToolButton8", nullptr},
        {"ToolButton_SendQuestionary", "信息收集"},
        {"ToolButton_PushChart", "推送图表"},
        {"ToolButton2", "远程协助"},
        {"ToolButton_Filter", "过滤队列"},
        {"ToolButton_MyState2", "我的状态"},
    };
    for (const Button& b : kButtons) {
        if (!b.text) {
            QAction* sep = toolBar_->addSeparator();
            sep->setObjectName(b.name);
            controls_->Register(b.name, sep);
            continue;
        }
        toolBar_->addAction(controls_->AddAction(b.name, b.text));
    }
    // The chat input's buttons: the chat pane places them beside its input. The emoticon
    // and instant-typing buttons are the chat pane's own, registered by it.
    static const Button kChatButtons[] = {
        {"ToolButton_Capture", "截屏"},
        {"ToolButton_File", "发送文件"},
        {"ToolButton_HelpBrowse", "协同浏览"},
        {"ToolButton_OpFace", "表情"},
    };
    for (const Button& b : kChatButtons) addAction(controls_->AddAction(b.name, b.text));

    controls_->OnTriggered("ToolButtonInvitedChating", [this] { chat_->InviteCurrentVisitor(); });
    controls_->OnTriggered("ToolButtonPickVisitor", [this] { chat_->AcceptCurrentVisitor(); });
    controls_->OnTriggered("ToolButtonEndChating", [this] { chat_->MenuItem_EndChatingClick(); });
    controls_->OnTriggered("ToolButtonAcceptTransferChating",
                           [this] { chat_->ResponseTransferChating(); });
    controls_->OnTriggered("ToolButton_Capture", [this] { chat_->ToolButton_CaptureClick(); });
    controls_->OnTriggered("ToolButton_Filter", [this] {
        if (visitorList_) visitorList_->MenuItem_FilterQueueClick();
    });
    for (const char* name :
         {"ToolButtonInitiatedChating", "ToolButtonTransferChating", "ToolButtoninviteJoinChat",
          "ToolButtonExitinviteJoinChat", "ToolButton_InsertChatting",
          "ToolButton_ExitInsertChatting", "ToolButton_HoldUpChatting", "ToolButton_Monitor",
          "ToolButton_UnMonitor", "ToolButton_CloseOperator", "ToolButton_NCloseOp",
          "ToolButton_SendQuestionary", "ToolButton_PushChart", "ToolButton2", "ToolButton_File",
          "ToolButton_HelpBrowse", "ToolButton_OpFace"}) {
        const std::string command = name;
        controls_->OnTriggered(command, [this, command] { chat_->RunToolCommand(command); });
    }
    controls_->DesignShow("ToolButton_ExitInsertChatting", false);
    controls_->DesignShow("ToolButtonExitinviteJoinChat", false);
    controls_->DesignShow("ToolButton_NCloseOp", false);
}

void TMainForm::BuildNavigation() {
    panelControl_ = new QWidget(this);
    panelControl_->setObjectName("Panel_Control");
    panelControl_->setFixedWidth(130);
    auto* layout = new QVBoxLayout(panelControl_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel("Velquin", panelControl_);
    header->setTextFormat(Qt::PlainText);
    layout->addWidget(header);
    inspectorBar_ = new QListWidget(panelControl_);
    inspectorBar_->setObjectName("InspectorBar1");
    inspectorBar_->setAccessibleName(QString::fromUtf8("导航栏"));
    navTags_.assign(kNavigationItems, 0);
    for (int i = 0; i < kNavigationItems; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(kNav[i].caption), inspectorBar_);
        item->setData(Qt::AccessibleTextRole, QString::fromUtf8(kNav[i].caption));
        item->setHidden(!kNav[i].shown);
        controls_->RegisterCustom(NavName(i),
                                  [item](bool shown, bool) { item->setHidden(!shown); });
        controls_->DesignShow(NavName(i), kNav[i].shown);
    }
    inspectorBar_->setCurrentRow(0);
    connect(inspectorBar_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { InspectorBar1ItemClick(inspectorBar_->row(item)); });
    connect(inspectorBar_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { InspectorBar1ItemClick(inspectorBar_->row(item)); });
    layout->addWidget(inspectorBar_, 1);
}

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");

    systemMenu_ = bar->addMenu(QString::fromUtf8("系统(&S)"));
    systemMenu_->addAction(controls_->AddAction("MenuItem_MyPassword", "修改密码(&P)"));
    controls_->OnTriggered("MenuItem_MyPassword", [this] { MenuItem_MyPasswordClick(); });
    QAction* quitSeparator = systemMenu_->addSeparator();
    controls_->Register("MenuItem_QuitSeparator", quitSeparator);
    systemMenu_->addAction(controls_->AddAction("MenuItem_Quit", "退出"));
    controls_->OnTriggered("MenuItem_Quit", [this] { MenuItem_QuitClick(); });

    QMenu* view = bar->addMenu(QString::fromUtf8("查看(&V)"));
    QAction* toolBar = controls_->AddAction("MenuItem_IsToolBar", "工具栏(&T)");
    toolBar->setCheckable(true);
    QAction* statusBarAction = controls_->AddAction("MenuItem_IsStatusBar", "状态栏(&S)");
    statusBarAction->setCheckable(true);
    view->addAction(toolBar);
    view->addAction(statusBarAction);
    connect(toolBar, &QAction::triggered, this, [this] { MenuItem_IsToolBarClick(); });
    connect(statusBarAction, &QAction::triggered, this, [this] { MenuItem_IsStatusBarClick(); });
    if (visitorList_) {
        view->addSeparator();
        QAction* filter = visitorList_->FilterQueueAction();
        controls_->Register("MenuItem_FilterQueue", filter);
        view->addAction(filter);
        view->addMenu(visitorList_->SortMenu());
        view->addAction(visitorList_->ConfigColumnsAction());
    }

    QMenu* tools = bar->addMenu(QString::fromUtf8("工具(&T)"));
    struct Entry {
        const char* name;
        const char* text;
    };
    static const Entry kTools[] = {
        {"MenuItem_ToolOption", "选项(&O)"},
        {"MenuItem_Prevent", "访客阻止设置"},
        {"N19", "自动应答设置"},
        {"N22", nullptr},
        {"N21", "对话主题管理"},
        {"s1", "常用链接管理"},
        {"N44", nullptr},
        {"Menu_FFreUFileManger", "常用文件管理"},
        {"N23", "名片分类管理"},
        {"N20", nullptr},
    };
    for (const Entry& entry : kTools) {
        if (!entry.text) {
            QAction* sep = tools->addSeparator();
            controls_->Register(entry.name, sep);
            continue;
        }
        tools->addAction(controls_->AddAction(entry.name, entry.text));
        const std::string command = entry.name;
        if (command == "MenuItem_ToolOption") {
            controls_->OnTriggered(command, [this] { MenuItem_ToolOptionClick(false); });
        } else if (command == "N21") {
            controls_->OnTriggered(command, [this] {
                if (evaluation_) evaluation_->OpenSubjectManager();
            });
        } else if (command == "s1" || command == "Menu_FFreUFileManger") {
            controls_->OnTriggered(command, [this, command] { OpenLibraryWindow(command); });
        } else {
            controls_->OnTriggered(command, [this, command] { chat_->RunToolCommand(command); });
        }
    }

    QMenu* help = bar->addMenu(QString::fromUtf8("帮助(&H)"));
    QAction* helpAction = controls_->AddAction("N39", "帮助(&H)");
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    help->addAction(helpAction);
    help->addAction(controls_->AddAction("N8", "联系我们(&S)"));
    controls_->OnTriggered("N39", [this] { N39Click(); });
    controls_->OnTriggered("N8", [this] { N8Click(); });

    // The visitor grid's menu: the chat actions beside the list's copy entries.
    if (visitorList_) {
        QMenu* grid = visitorList_->GridPopupMenu();
        QAction* first = grid->actions().isEmpty() ? nullptr : grid->actions().first();
        static const Entry kGrid[] = {
            {"MenuItem_InvitedChating2", "邀请对话"},
            {"MenuItem_InitiatedChating2", "主动对话"},
            {"N2", nullptr},
            {"MenuItem_PickVisitor2", "接受对话"},
            {"MenuItem_EndChating2", "结束对话"},
            {"N16", nullptr},
            {"MenuItem_TransferChating2", "转接对话"},
            {"MenuItem_ResponseTransferChating2", "响应转接"},
            {"N6", nullptr},
            {"MenuItem_Monitor2", "监控"},
            {"MenuItem_UnMonitor2", "取消监控"},
            {"MenuItem_CloseOperator2", "关闭客服"},
            {"N17", nullptr},
            {"MenuItem_PreventIP", "阻止访客"},
            {"MenuItem_SendQuestionary", "发送调查问卷"},
            {"MenuItem_SendCollectInfoTable", "发送信息收集表"},
            {"N_GridEnd", nullptr},
        };
        for (const Entry& entry : kGrid) {
            QAction* action;
            if (!entry.text) {
                action = new QAction(grid);
                action->setSeparator(true);
                controls_->Register(entry.name, action);
            } else {
                action = controls_->AddAction(entry.name, entry.text, grid);
                const std::string command = entry.name;
                controls_->OnTriggered(command,
                                       [this, command] { chat_->RunToolCommand(command); });
            }
            grid->insertAction(first, action);
        }
        controls_->OnTriggered("MenuItem_InvitedChating2",
                               [this] { chat_->InviteCurrentVisitor(); });
        controls_->OnTriggered("MenuItem_PickVisitor2", [this] { chat_->AcceptCurrentVisitor(); });
        controls_->OnTriggered("MenuItem_EndChating2",
                               [this] { chat_->MenuItem_EndChatingClick(); });
        controls_->OnTriggered("MenuItem_ResponseTransferChating2",
                               [this] { chat_->ResponseTransferChating(); });
        for (QAction* a : grid->actions()) {
            const std::string name = a->objectName().toStdString();
            if (name.rfind("Menu_CopyV_", 0) == 0) controls_->Register(name, a);
        }
    }

    // "其它快捷键设置" in the chat pane's send-key menu opens the options at the hot keys.
    controls_->OnTriggered("MenuItem_OtherKeys", [this] { MenuItem_ToolOptionClick(true); });

    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------
// Navigation

void TMainForm::InspectorBar1ItemClick(int item) {
    if (item < 0 || item >= kNavigationItems) return;
    inspectorBar_->setCurrentRow(item);
    // Leaving the SMS item with unread SMS keeps it flashing.
    if (item != 3 && navTags_[3] != 0) {
        sms_->StartPhoneMsgFlash();
        int unread = 0;
        if (agent_) {
            for (const auto& [number, phone] : agent_->PhoneVisitors)
                if (phone && phone->SmsCount > 0) ++unread;
        }
        navTags_[3] = unread;
    }
    switch (item) {
        case 0:
            SelectChatTab();
            return;
        case 1:
            SelectChatWithOperatorTab();
            return;
        case 3:
            SelectPhoneChatTab();
            return;
        default:
            if (kNav[item].pageType >= 0) SelectWebTab(kNav[item].pageType);
            return;
    }
}

void TMainForm::SelectChatTab() {
    allTabs_->setCurrentIndex(kChatPage);
    SetControlTip(QString::fromUtf8(" 访客对话"));
    if (agent_) agent_->SetCurVisitor(agent_->GetCurVisitor());
    Action("ToolButton_Filter")->setEnabled(ControlEnabled("ToolButton_Filter"));
    Visitor* cur = agent_ ? agent_->GetCurVisitor() : nullptr;
    if (cur && isActiveWindow()) {
        cur->NewMessageCount = 0;
        if (visitorList_) visitorList_->ChangeNavagetionDate(cur);
    }
    record_->RefreshCrmPane();
    progressBar_->hide();
}

void TMainForm::SelectChatWithOperatorTab() {
    operatorTree_->UpdateOnlineOperatorCount();
    operatorTree_->OnPageSelected(!operatorPageShownOnce_);
    operatorPageShownOnce_ = true;
    SetControlTip(QString::fromUtf8(" 客服对话"));
    allTabs_->setCurrentIndex(kOperatorChatPage);
    if (QAction* filter = Action("MenuItem_FilterQueue")) filter->setEnabled(false);
    Action("ToolButton_Filter")->setEnabled(false);
    operatorChat_->OnPageSelected();
    DelBalloonMsg("delAllOpearMsg", 16);
    progressBar_->hide();
}

void TMainForm::SelectPhoneChatTab() {
    allTabs_->setCurrentIndex(kSmsPage);
    SetControlTip(QString::fromUtf8(" 短信对话"));
}

void TMainForm::SelectWebTab(int type) {
    if (type < 0 || type >= int(webFrames_.size())) return;
    allTabs_->setCurrentWidget(webPages_[type]);
    SetControlTip(QString::fromUtf8(kWebTips[type]));
    if (QAction* filter = Action("MenuItem_FilterQueue")) filter->setEnabled(false);
    Action("ToolButton_Filter")->setEnabled(false);
    // The browser and its engine are made when the page is first shown.
    if (!webFrames_[type]) {
        auto* frame = new TWebPageFrame(&Services(), webPages_[type]);
        frame->SetPageType(type);
        frame->setAccessibleName(QString::fromUtf8(kWebTips[type]).trimmed());
        webPages_[type]->layout()->addWidget(frame);
        webFrames_[type] = frame;
    }
    webFrames_[type]->NavigateIfNeeded();
}

TWebPageFrame* TMainForm::WebFrame(int type) const {
    return type >= 0 && type < int(webFrames_.size()) ? webFrames_[type] : nullptr;
}

void TMainForm::AllTabsChange(int page) {
    QAction* filter = Action("MenuItem_FilterQueue");
    if (page == kChatPage) {
        if (visitorList_) {
            visitorList_->SetChatPageShown(true);
            visitorList_->FilterQueueGrid();
        }
        if (filter) filter->setEnabled(true);
    } else {
        if (visitorList_) visitorList_->SetChatPageShown(false);
        if (page >= 1 && page <= 4 && filter) filter->setEnabled(false);
    }
}

void TMainForm::ChatTabHide() {
    // The current visitor's state enables them again when the chat page comes back.
    chat_->EnableChatTools(false);
    if (QAction* filter = Action("MenuItem_FilterQueue")) filter->setEnabled(false);
}

void TMainForm::SetControlTip(const QString& tip) {
    panelControlTip_->setText(tip);
    panelControlTip_->setAccessibleName(tip.trimmed());
}

QString TMainForm::ControlTip() const {
    return panelControlTip_->text();
}

int TMainForm::CurrentPage() const {
    return allTabs_->currentIndex();
}

QString TMainForm::NavigationCaption(int item) const {
    return inspectorBar_->item(item)->text();
}

bool TMainForm::NavigationItemShown(int item) const {
    return !inspectorBar_->item(item)->isHidden();
}

int TMainForm::NavigationTag(int item) const {
    return navTags_.at(item);
}

void TMainForm::SetNavigationTag(int item, int tag) {
    navTags_.at(item) = tag;
}

void TMainForm::Panel_DisMenuClick() {
    panelControl_->setVisible(panelControl_->isHidden());
    const bool wasShown = panelDisMenu_->text() == "<";
    panelDisMenu_->setText(wasShown ? ">" : "<");
    const QString hint = QString::fromUtf8(wasShown ? "显示左边栏" : "隐藏左边栏");
    panelDisMenu_->setToolTip(hint);
    panelDisMenu_->setAccessibleName(hint);
}

// ---------------------------------------------------------------------------------------
// Counters

void TMainForm::OnUnReplyLeavewordsImpl(const std::string& count) {
    const bool zero = count.empty() || count == "0";
    inspectorBar_->item(6)->setText(
        QString::fromStdString(zero ? "访客留言" : "访客留言(" + count + ")"));
}

void TMainForm::OnOpNotifyImpl(int count) {
    inspectorBar_->item(2)->setText(QString::fromStdString(
        count == 0 ? "客服通知" : "客服通知(" + std::to_string(count) + ")"));
}

void TMainForm::OnMessageCenterCountImpl(const std::string& count) {
    // A count that is no number leaves the caption as it was.
    bool ok = false;
    const int n = QString::fromStdString(count).trimmed().toInt(&ok);
    if (!ok) {
        Log().Log(Loger::kWarn, "TMainForm::OnMessageCenterCountImpl", "not a number: " + count);
        return;
    }
    inspectorBar_->item(22)->setText(
        QString::fromStdString(n > 0 ? "消息中心(" + count + ")" : "消息中心"));
}

// ---------------------------------------------------------------------------------------
// Rights and function switches

void TMainForm::ApplyOperatorRights() {
    const Operator* me = agent_ ? agent_->GetOwnOperator() : nullptr;
    if (!me) return;
    appliedRole_ = me->Role;
    appliedPermissions_.assign(PermissionFlags::kCount, false);
    for (size_t i = 0; i < PermissionFlags::kCount; ++i)
        appliedPermissions_[i] = me->Permissions.Get(i);
    const ControlRules::Rights rights = ControlRules::ForRights(me->Role, me->Permissions);
    // A second application starts from nothing the rights said before.
    controls_->ResetRights();
    for (const auto& [name, state] : rights.controls) {
        if (state.shown) controls_->RightShow(name, *state.shown);
        if (state.enabled) controls_->RightEnable(name, *state.enabled);
    }
    operatorTree_->SetHiddenFilterShown(rights.hiddenOperatorFilter);
    noChatRightWarning_ = rights.noChatRightWarning;
    if (rights.seeOthersChats)
        AppConfig::FilterConfig::Instance().SetViewChatWithOthers(*rights.seeOthersChats);
    if (rights.cardCategoryManage) record_->SetCategoryManageShown(*rights.cardCategoryManage);
    if (rights.noLibraryRight) knowledge_->ShowNoLibraryRight();
    display_->SetNoChatRightWarning(noChatRightWarning_);
    chat_->ArrangePairedToolButtons();
    // The switches of the last message (none at creation) apply on top of the rights.
    if (!functionApplied_) OnFunctionControlImpl(nullptr);
}

void TMainForm::OnFunctionControlImpl(FunctionControl* message) {
    // A failure leaves the controls set so far as they are; it is logged.
    try {
        const FunctionControl none;
        const FunctionControl& m = message ? *message : none;
        functionApplied_ = message != nullptr;
        const ControlRules::Switches switches = ControlRules::ForSwitches(message);
        for (const auto& [name, shown] : switches.shown) controls_->SwitchShow(name, shown);
        status_->SetTrafficShown(switches.invitation);
        privilege_ = switches.invitation;
        if (visitorList_) visitorList_->SetPrivilege(privilege_);
        // The recent-page column comes with invitations, once.
        auto& general = AppConfig::GeneralConfig::Instance();
        ColumnLayout layout = ParseColumnLayout(general.GetMinFormGridColTitle());
        const std::string recent = "最近访问页面";
        auto it = std::find_if(layout.begin(), layout.end(),
                               [&](const ColumnLayoutEntry& e) { return e.Name == recent; });
        if (m.invitation && it == layout.end()) layout.push_back({recent, kRecentPageSwitchWidth});
        if (!m.invitation) {
            layout.erase(
                std::remove_if(layout.begin(), layout.end(),
                               [&](const ColumnLayoutEntry& e) { return e.Name == recent; }),
                layout.end());
        }
        general.SetMinFormGridColTitle(FormatColumnLayout(layout));
        if (visitorList_) visitorList_->ApplyGridColumnLayout(layout);
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnFunctionControlImpl", e.what());
    }
}

// ---------------------------------------------------------------------------------------
// Own status

void TMainForm::OnMyStatusChangedImpl() {
    display_->Refresh();
    noChatRightWarning_ = display_->NoChatRightWarning();
}

// ---------------------------------------------------------------------------------------
// Menus, keys, balloons

void TMainForm::MenuItem_IsToolBarClick() {
    const bool shown = panelToolBar_->isHidden();
    panelToolBar_->setVisible(shown);
    Action("MenuItem_IsToolBar")->setChecked(shown);
    AppConfig::ViewConfig::Instance().SetIsToolBar(shown);
}

void TMainForm::MenuItem_IsStatusBarClick() {
    const bool shown = statusBar()->isHidden();
    statusBar()->setVisible(shown);
    Action("MenuItem_IsStatusBar")->setChecked(shown);
    AppConfig::ViewConfig::Instance().SetIsStatusBar(shown);
}

void TMainForm::OpenLibraryWindow(const std::string& command) {
    if (command == "s1")
        KnowledgeDialogs::OpenLibraryManager(this, *agent_, 1);
    else if (command == "Menu_FFreUFileManger")
        KnowledgeDialogs::OpenSharedFiles(this, *agent_, agent_->GetServerSettings().maxFileSize);
}

void TMainForm::MenuItem_ToolOptionClick(bool hotKeysPage) {
    {
        TOptionForm options(*sound_, this);
        options.SelectPage(hotKeysPage ? 2 : 0);
        options.SetPrivilege(privilege_);
        options.exec();
    }
    SyncSendKeyMenu();
    chat_->UpdateWaitForEvalueCombo();
    if (evaluation_) evaluation_->UpdateWaitForEvalueCombo(nullptr);
}

void TMainForm::SyncSendKeyMenu() {
    const auto& hotKeys = AppConfig::HotKeyConfig::Instance();
    if (QAction* a = Action("MenuItem_Key_CtrlEnter1")) a->setChecked(hotKeys.GetFastSendStyle());
    if (QAction* a = Action("MenuItem_Key_Enter1")) a->setChecked(!hotKeys.GetFastSendStyle());
    if (QAction* a = Action("MenuItem_SendMsgAfterToNextVisiotr"))
        a->setChecked(hotKeys.GetShiftAfterSendMsg());
}

namespace {
// The session object as the change-password dialog uses it.
class AgentPasswordService : public PasswordChangeService {
public:
    explicit AgentPasswordService(BusinessAgent& agent) : agent_(agent) {}
    void ActionChangePassword(const std::string& oldPassword,
                              const std::string& newPassword) override {
        agent_.ActionChangePassword(oldPassword, newPassword);
    }
    Util::Event<bool>& ChangePasswordDone() override { return agent_.Events().ChangePasswordDone; }

private:
    BusinessAgent& agent_;
};
}  // namespace

void TMainForm::MenuItem_MyPasswordClick() {
    if (!agent_) return;
    AgentPasswordService service(*agent_);
    TChangePasswordForm dialog(service, this);
    dialog.exec();
}

void TMainForm::N39Click() {
    links_->OpenHelp();
}

void TMainForm::N8Click() {
    links_->OpenContact();
}

bool TMainForm::ApplicationEvents1ShortCut(int key, Qt::KeyboardModifiers modifiers) {
    const auto& hotKeys = AppConfig::HotKeyConfig::Instance();
    const int chatKey = QtKeyOfVk(hotKeys.GetChatKey());
    const Qt::KeyboardModifier chatShift = ModifierOfVk(hotKeys.GetChatShift());
    if (chatKey >= 0 && key == chatKey && chatShift != Qt::NoModifier && (modifiers & chatShift)) {
        chat_->SwitchToNextVisitor();
        return true;
    }
    if (key == Qt::Key_W && (modifiers & Qt::ControlModifier)) {
        // Ends the current chat whatever page is in front; the key goes on as usual.
        chat_->MenuItem_EndChatingClick();
    }
    return false;
}

void TMainForm::OnHotKey(int virtualKey) {
    if (virtualKey == 0x44) chat_->ToolButton_CaptureClick();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panelDisMenu_ && event->type() == QEvent::MouseButtonRelease) {
        Panel_DisMenuClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // A key the focus widget leaves goes on to its parents as the same event: it is
        // looked at once.
        const bool seen = event == lastKeyEvent_ && key->timestamp() == lastKeyTime_ &&
                          key->key() == lastKey_ && key->modifiers() == lastModifiers_;
        if (widget && widget->window() == this && !seen) {
            lastKeyEvent_ = event;
            lastKeyTime_ = key->timestamp();
            lastKey_ = key->key();
            lastModifiers_ = key->modifiers();
            if (!key->isAutoRepeat() && ApplicationEvents1ShortCut(key->key(), key->modifiers()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::OnBalloonWndClick(const Balloon::HistoryMsgItem& item) {
    // The window comes forward; the poll rate stays as it is.
    showNormal();
    raise();
    activateWindow();
    try {
        switch (item.kind) {
            case 0:
                SelectChatTab();
                if (Visitor* v = agent_ ? agent_->FindVisitor(item.id) : nullptr) {
                    chat_->RememberTransferVisitor(*v);
                    chat_->ResponseTransferChating();
                }
                break;
            case 1:
                SelectChatTab();
                if (visitorList_) {
                    QComboBox* combo = visitorList_->ComboBox_WaitFor;
                    if (combo->count() > 1) combo->setCurrentIndex(combo->count() - 1);
                    visitorList_->ComboBox_WaitForSelect(combo->currentIndex());
                }
                break;
            case 2: {
                SelectChatTab();
                if (item.id == "NEWSHIJIAN") break;
                auto& filter = AppConfig::FilterConfig::Instance();
                if (!filter.GetViewChatWithMe()) {
                    filter.SetViewChatWithMe(true);
                    if (visitorList_) visitorList_->FilterQueueGrid();
                }
                if (Visitor* v = agent_ ? agent_->FindVisitor(item.id) : nullptr)
                    chat_->ActivateVisitorChatTab(*v);
                if (Visitor* cur = agent_ ? agent_->GetCurVisitor() : nullptr)
                    if (visitorList_) visitorList_->ResetVisitorNewMsgState(cur);
                break;
            }
            case 3:
                SelectChatWithOperatorTab();
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnBalloonWndClick", e.what());
    }
    if (chat_->CanFocusMsgInput()) chat_->FocusMsgInput();
    if (operatorChat_->CanFocusInput()) operatorChat_->FocusInput();
}

void TMainForm::DelBalloonMsg(const std::string& id, int kind) {
    balloon_->DelMsg(id, kind);
}

void TMainForm::OnAdvertisementImpl(const std::string& url) {
    adPanel_->ShowAdvertisement(url);
}

}  // namespace Kestrum::Velquin
