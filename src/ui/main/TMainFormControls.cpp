// The main window's tool bar and menus, the operator's rights and the server's function
// switches applied to them, and the menu commands the window runs itself.
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "config/FilterConfig.h"
#include "config/GeneralConfig.h"
#include "config/HotKeyConfig.h"
#include "config/ViewConfig.h"
#include "crm/TCRMManager.h"
#include "platform/Dialogs.h"
#include "protocol/down/ConfigMsg.h"
#include "protocol/down/FunctionControl.h"
#include "session/BusinessAgent.h"
#include "session/ControlRules.h"
#include "session/VisitorLayout.h"
#include "ui/evaluation/EvaluationCenter.h"
#include "ui/knowledge/KnowledgeDialogs.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/main/InputFontControl.h"
#include "ui/main/TMainForm.h"
#include "ui/main/ToolBarIcons.h"
#include "ui/main/dialogs/PasswordChangeService.h"
#include "ui/main/dialogs/TChangePasswordForm.h"
#include "ui/main/operatorchat/OperatorChatPage.h"
#include "ui/main/options/TOptionForm.h"
#include "ui/main/shell/AutoAway.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/main/shell/OwnStatusDisplay.h"
#include "ui/main/shell/PluginLinks.h"
#include "ui/main/shell/StatusMenus.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/records/TCardCategoryManagerForm.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

// ---------------------------------------------------------------------------------------
// Controls by name

QAction* TMainForm::Action(const std::string& name) const {
    // Returns whatever the registry holds under the name, which can be null for an unregistered
    // name; SyncSendKeyMenu tests for that before use.
    return controls_->Action(name);
}

bool TMainForm::ControlShown(const std::string& name) const {
    // The registry holds design, rights and switch settings separately (DesignShow, RightShow and
    // SwitchShow below); this returns its answer for the name.
    return controls_->Shown(name);
}

bool TMainForm::ControlEnabled(const std::string& name) const {
    return controls_->Enabled(name);
}

// ---------------------------------------------------------------------------------------
// Tool bar and menus

void TMainForm::BuildToolBar() {
    // The tool bar and the logo share this panel, so hiding the panel in MenuItem_IsToolBarClick
    // hides both together.
    panelToolBar_ = new QWidget(this);
    panelToolBar_->setObjectName("Panel_ToolBar");
    auto* layout = new QHBoxLayout(panelToolBar_);
    layout->setContentsMargins(0, 0, 0, 0);
    toolBar_ = new QToolBar(panelToolBar_);
    toolBar_->setObjectName("ToolBar4");
    toolBar_->setAccessibleName(QString::fromUtf8("工具栏"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A stretch factor of 1 gives the tool bar all the spare width, which keeps the logo at its
    // own size at the right end.
    layout->addWidget(toolBar_, 1);
    // The logo opens the customer's home page.
    auto* logo = new QToolButton(panelToolBar_);
    logo->setObjectName("Image1");
    logo->setAutoRaise(true);
    logo->setIcon(ToolBarIcon("go-home"));
    logo->setIconSize(QSize(32, 32));
    logo->setToolTip(QString::fromUtf8("Tarvo在线主页"));
    logo->setAccessibleName(logo->toolTip());
    // The click goes through Image1Click, which does nothing while links_ is unset.
    connect(logo, &QToolButton::clicked, this, [this] { Image1Click(); });
    layout->addWidget(logo);
}

// The tool bar's buttons in their order. The chat operations' actions are the chat pane's
// (registered by it under these names, each with its handler); for a chat pane the window
// did not build (a test's) the window makes the action, and routes to it the operations
// the pane interface names. The other owners' buttons take their clicks from the registry.
void TMainForm::PlaceToolBarButtons() {
    struct Button {
        const char* name;
        const char* text;  // null: a separator
    };
    // A null text marks a separator. It is still registered under its name, so rights and switches
    // can hide it together with the buttons around it.
    static const Button kButtons[] = {
        {"ToolButtonInvitedChating", "邀请访客"},
        {"ToolButtonInitiatedChating", "主动对话"},
        {"ToolButton9", nullptr},
        {"ToolButtonPickVisitor", "接受对话"},
        {"ToolButton14", nullptr},
        {"ToolButtonEndChating", "结束对话"},
        {"ToolButtonTransferChating", "传送对话"},
        {"ToolButtonAcceptTransferChating", "响应传送"},
        {"ToolButton5", nullptr},
        {"ToolButtoninviteJoinChat", "请求协同"},
        {"ToolButtonExitinviteJoinChat", "退出协同"},
        {"ToolButton_InsertChatting", "插入对话"},
        {"ToolButton_ExitInsertChatting", "退出对话"},
        {"ToolButton_HoldUpChatting", "拦截对话"},
        {"ToolButton_Chat_InsHold_Divide", nullptr},
        {"ToolButton13", nullptr},
        {"ToolButton_Monitor", "监控客服"},
        {"ToolButton_UnMonitor", "取消监控"},
        {"ToolButton16", nullptr},
        {"ToolButton_CloseOperator", "关闭客服"},
        {"ToolButton_NCloseOp", "关闭客服"},
        {"ToolButton8", nullptr},
        {"ToolButton_SendQuestionary", "信息收集"},
        {"ToolButton_PushChart", "推送调查表"},
        {"ToolButton2", "远程协助"},
        {"ToolButton_Filter", "显示队列"},
        {"ToolButton_MyState2", "我的状态"},
    };
    for (const Button& b : kButtons) {
        if (!b.text) {
            QAction* sep = toolBar_->addSeparator();
            sep->setObjectName(b.name);
            controls_->Register(b.name, sep);
            continue;
        }
        // A name the chat pane already registered comes back as its own action; any other name
        // gets a new action from PlaceChatAction.
        toolBar_->addAction(PlaceChatAction(b.name, b.text));
    }
    // The chat input's buttons: the chat pane places its own beside its input.
    static const Button kChatButtons[] = {
        {"ToolButton_Capture", "截屏"},
        {"ToolButton_File", "传送文件"},
        {"ToolButton_HelpBrowse", "协同浏览"},
        {"ToolButton_OpFace", "表情"},
    };
    for (const Button& b : kChatButtons) {
        // This has to be read before PlaceChatAction, because once the action is placed the name
        // is always registered. Only an action the window made itself is added to the window,
        // which gives it a widget so its shortcut can fire.
        const bool own = !controls_->Action(b.name);
        QAction* action = PlaceChatAction(b.name, b.text);
        if (own) addAction(action);
    }
    // The queue-filter button works only when a visitor list exists; without one the click does
    // nothing.
    controls_->OnTriggered("ToolButton_Filter", [this] {
        if (visitorList_) visitorList_->MenuItem_FilterQueueClick();
    });
    // These three are hidden at design time; rights or switches can show them later through their
    // own settings.
    controls_->DesignShow("ToolButton_ExitInsertChatting", false);
    controls_->DesignShow("ToolButtonExitinviteJoinChat", false);
    controls_->DesignShow("ToolButton_NCloseOp", false);
}

// A name that is already registered is returned untouched and gets no handler here. A new action
// gets a handler only for the five commands below, so a new "ToolButtonInitiatedChating", for
// example, has no handler set by this method.
QAction* TMainForm::PlaceChatAction(const char* name, const char* text, QObject* parent) {
    if (QAction* action = controls_->Action(name)) return action;
    QAction* action = controls_->AddAction(name, text, parent);
    const std::string command = name;
    // The tool button and its grid-menu twin are separate names, so each one gets its own handler
    // to the same chat-pane operation.
    if (command == "ToolButtonInvitedChating" || command == "MenuItem_InvitedChating2") {
        controls_->OnTriggered(command, [this] { chat_->InviteCurrentVisitor(); });
    } else if (command == "ToolButtonPickVisitor" || command == "MenuItem_PickVisitor2") {
        controls_->OnTriggered(command, [this] { chat_->AcceptCurrentVisitor(); });
    } else if (command == "ToolButtonEndChating" || command == "MenuItem_EndChating2") {
        controls_->OnTriggered(command, [this] { chat_->MenuItem_EndChatingClick(); });
    } else if (command == "ToolButtonAcceptTransferChating" ||
               command == "MenuItem_ResponseTransferChating2") {
        // A null visitor is passed here, while the balloon click passes the visitor it found for
        // its notice.
        controls_->OnTriggered(command, [this] { chat_->ResponseTransferChating(nullptr); });
    } else if (command == "ToolButton_Capture") {
        controls_->OnTriggered(command, [this] { chat_->ToolButton_CaptureClick(); });
    }
    return action;
}

void TMainForm::BuildMenus() {
    // The tool bar goes first so that names used by both the tool bar and the menus are registered
    // once before the menus look them up.
    PlaceToolBarButtons();
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    // The visitor list registers its controls before the View menu below fetches four of them by
    // name.
    if (visitorList_) visitorList_->RegisterControls(*controls_);

    systemMenu_ = bar->addMenu(QString::fromUtf8("系统(&S)"));
    systemMenu_->addAction(controls_->AddAction("MenuItem_MyPassword", "修改密码(&P)"));
    controls_->OnTriggered("MenuItem_MyPassword", [this] { MenuItem_MyPasswordClick(); });
    QAction* quitSeparator = systemMenu_->addSeparator();
    // The separator is registered so rights or switches can hide it along with the entries around
    // it.
    controls_->Register("MenuItem_QuitSeparator", quitSeparator);
    systemMenu_->addAction(controls_->AddAction("MenuItem_Quit", "退出"));
    controls_->OnTriggered("MenuItem_Quit", [this] { MenuItem_QuitClick(); });

    QMenu* view = bar->addMenu(QString::fromUtf8("查看(&V)"));
    QAction* toolBar = controls_->AddAction("MenuItem_IsToolBar", "工具栏(&T)");
    // Both view entries are checkable; their click handlers set the check to match whether the bar
    // is now visible.
    toolBar->setCheckable(true);
    QAction* statusBarAction = controls_->AddAction("MenuItem_IsStatusBar", "状态栏(&S)");
    statusBarAction->setCheckable(true);
    view->addAction(toolBar);
    view->addAction(statusBarAction);
    // These two are connected directly to QAction::triggered rather than through the registry's
    // OnTriggered.
    connect(toolBar, &QAction::triggered, this, [this] { MenuItem_IsToolBarClick(); });
    connect(statusBarAction, &QAction::triggered, this, [this] { MenuItem_IsStatusBarClick(); });
    if (visitorList_) {
        view->addSeparator();
        for (const char* name : {"MenuItem_FilterQueue", "MainMenuItem_VisitorSort", "N49",
                                 "MainMenuItem_ShowGridRow"})
            view->addAction(Action(name));
    }

    // The knowledge panel's favourites menu sits between View and Tools, and only when that panel
    // exists.
    if (knowledgePanel_) bar->addMenu(knowledgePanel_->FavorMenu());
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
        const std::string command = entry.name;
        // These two go through PlaceChatAction, so the chat pane's own registered actions are
        // reused. If the window has to make them, no handler is attached, since neither is one of
        // its five commands.
        if (command == "MenuItem_Prevent" || command == "N19") {
            tools->addAction(PlaceChatAction(entry.name, entry.text));
            // The invitation settings come with the chat pane's blocking and replies.
            if (command == "N19" && controls_->Action("MenuItemInvlitedSet"))
                tools->addAction(controls_->Action("MenuItemInvlitedSet"));
            continue;
        }
        // All other tool entries are new actions, each with the handler chosen below, if any.
        tools->addAction(controls_->AddAction(entry.name, entry.text));
        if (command == "MenuItem_ToolOption") {
            // Passing false opens the options at their first page.
            controls_->OnTriggered(command, [this] { MenuItem_ToolOptionClick(false); });
        } else if (command == "N21") {
            controls_->OnTriggered(command, [this] {
                if (evaluation_) evaluation_->OpenSubjectManager();
            });
        } else if (command == "N23") {
            // "名片分类管理": the card categories, for those allowed to edit them.
            controls_->OnTriggered(command, [this] {
                // agent_ must be set when this entry fires, since its own operator is read with no
                // null test.
                TCardCategoryManagerForm::OpenIfAllowed(TCRMManager::GetInstance(),
                                                        agent_->GetOwnOperator(),
                                                        "您没有修改名片分类的权限！", {}, this);
            });
        } else if (command == "s1" || command == "Menu_FFreUFileManger") {
            // command is captured by value, so the lambda keeps its own copy after this loop's
            // local string is gone.
            controls_->OnTriggered(command, [this, command] { OpenLibraryWindow(command); });
        }
    }

    QMenu* help = bar->addMenu(QString::fromUtf8("帮助(&H)"));
    QAction* helpAction = controls_->AddAction("N39", "帮助(&H)");
    // F1 opens the help through the same registry handler as a menu click.
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    help->addAction(helpAction);
    help->addAction(controls_->AddAction("N8", "联系我们(&S)"));
    controls_->OnTriggered("N39", [this] { N39Click(); });
    controls_->OnTriggered("N8", [this] { N8Click(); });

    // The visitor grid's menu: the chat actions beside the list's copy entries.
    if (visitorList_) {
        QMenu* grid = visitorList_->GridPopupMenu();
        // The list's first entry is taken before any insertion, so the chat entries go in ahead of
        // it in table order. On an empty menu it is null and insertAction appends.
        QAction* first = grid->actions().isEmpty() ? nullptr : grid->actions().first();
        static const Entry kGrid[] = {
            {"MenuItem_InvitedChating2", "邀请访客(&D)"},
            {"MenuItem_InitiatedChating2", "主动对话(&F)"},
            {"N2", nullptr},
            {"MenuItem_PickVisitor2", "接受对话(&A)"},
            {"MenuItem_AcceptWaitForLongChat", "接受等待时间最长的对话"},
            {"MenuItem_EndChating2", "结束对话(&C)"},
            {"N16", nullptr},
            {"MenuItem_TransferChating2", "传送对话(&T)"},
            {"MenuItem_ResponseTransferChating2", "响应传送(&R)"},
            {"MenuItem_RequestAssist", "请求协同(&A)"},
            {"N6", nullptr},
            {"MenuItem_Monitor2", "监控客服(&M)"},
            {"MenuItem_UnMonitor2", "取消监控(&U)"},
            {"MenuItem_CloseOperator2", "关闭客服(&S)"},
            {"N17", nullptr},
            {"MenuItem_PreventIP", "阻止该访客IP(&P)"},
            {"MenuItem_PreventVID", "阻止该登录用户(&I)"},
            {"MenuItem_UnPrevent", "取消阻止(&Q)"},
            {"MenuItem_SendQuestionary", "推送调查表"},
            {"MenuItem_SendCollectInfoTable", "推送访客信息收集表"},
            {"ActionEvaluateChat", "对话评估"},
            {"N_GridEnd", nullptr},
        };
        for (const Entry& entry : kGrid) {
            QAction* action;
            if (!entry.text) {
                // Separators here are QActions owned by the grid menu, because insertAction needs
                // an action in hand to place it before first.
                action = new QAction(grid);
                action->setSeparator(true);
                controls_->Register(entry.name, action);
            } else {
                action = PlaceChatAction(entry.name, entry.text, grid);
            }
            grid->insertAction(first, action);
        }
        // The chat pane's popup handler runs before every showing of the grid menu.
        connect(grid, &QMenu::aboutToShow, this, [this] { chat_->PopupMenu_SendUpMessagePopup(); });
    }

    // "其它快捷键设置" in the chat pane's send-key menu opens the options at the hot keys.
    controls_->OnTriggered("MenuItem_OtherKeys", [this] { MenuItem_ToolOptionClick(true); });

    // The chat inputs' font; its two entries drop down from the operator chat's font button.
    inputFont_ = new InputFontControl(
        *controls_, this,
        [this](const QFont& font, const std::optional<QColor>& colour) {
            // The same font goes to both inputs. A colour with no value becomes a
            // default-constructed QColor, which Qt treats as invalid.
            chat_->SetInputFont(font);
            chat_->SetInputColour(colour.value_or(QColor()));
            operatorChat_->SetInputFont(font);
            operatorChat_->SetInputColour(colour.value_or(QColor()));
        },
        this);
    // The two entries fetched here are looked up after InputFontControl is built, so it must have
    // registered them by then.
    if (opChatPage_) {
        QToolButton* font = opChatPage_->FontButton();
        font->addActions({Action("MenuItemSetFont"), Action("MenuDefaultFont")});
        // With MenuButtonPopup the button keeps its own click, and its arrow drops down the two
        // font entries.
        font->setPopupMode(QToolButton::MenuButtonPopup);
    }

    // Every pane registered its buttons by now: the pictures reach them all.
    SetToolBarIcons(*controls_);

    // The filter is installed on the application, so this window's eventFilter sees events for
    // every object in it before they reach their targets.
    qApp->installEventFilter(this);
}
// ---------------------------------------------------------------------------------------
// Rights and function switches

void TMainForm::ApplyOperatorRights() {
    const Operator* me = agent_ ? agent_->GetOwnOperator() : nullptr;
    // Without an agent or an own operator nothing changes, not even the stored role and
    // permissions.
    if (!me) return;
    appliedRole_ = me->Role;
    // assign resizes to kCount and clears every flag, then each flag is copied from the operator,
    // keeping a snapshot of what was applied.
    appliedPermissions_.assign(PermissionFlags::kCount, false);
    for (size_t i = 0; i < PermissionFlags::kCount; ++i)
        appliedPermissions_[i] = me->Permissions.Get(i);
    // Each control's shown and enabled states are optional; only the ones the rights set are
    // passed to the registry.
    const ControlRules::Rights rights = ControlRules::ForRights(me->Role, me->Permissions);
    // A second application starts from nothing the rights said before.
    controls_->ResetRights();
    for (const auto& [name, state] : rights.controls) {
        if (state.shown) controls_->RightShow(name, *state.shown);
        if (state.enabled) controls_->RightEnable(name, *state.enabled);
    }
    operatorTree_->SetHiddenFilterShown(rights.hiddenOperatorFilter);
    noChatRightWarning_ = rights.noChatRightWarning;
    // The see-others preference is overwritten only when the rights give a value; otherwise the
    // stored setting stays.
    if (rights.seeOthersChats)
        AppConfig::FilterConfig::Instance().SetViewChatWithOthers(*rights.seeOthersChats);
    if (rights.cardCategoryManage) record_->SetCategoryManageShown(*rights.cardCategoryManage);
    if (rights.noLibraryRight) knowledge_->ShowNoLibraryRight();
    display_->SetNoChatRightWarning(noChatRightWarning_);
    // The chat pane rearranges its paired buttons once the rights have set their visibility.
    chat_->ArrangePairedToolButtons();
    // The switches of the last message (none at creation) apply on top of the rights.
    if (!functionApplied_) OnFunctionControlImpl(nullptr);
}

void TMainForm::OnFunctionControlImpl(FunctionControl* message) {
    // A failure leaves the controls set so far as they are; it is logged.
    try {
        // With a null message, m refers to a default-constructed FunctionControl, so m.invitation
        // takes that type's default value.
        const FunctionControl none;
        const FunctionControl& m = message ? *message : none;
        // Once a real message has arrived this stays true, so later calls of ApplyOperatorRights
        // no longer apply the null case over it.
        functionApplied_ = message != nullptr;
        const ControlRules::Switches switches = ControlRules::ForSwitches(message);
        for (const auto& [name, shown] : switches.shown) controls_->SwitchShow(name, shown);
        status_->SetTrafficShown(switches.invitation);
        // privilege_ is kept for the visitor list here and for the options dialog, which gets it
        // in MenuItem_ToolOptionClick.
        privilege_ = switches.invitation;
        if (visitorList_) visitorList_->SetPrivilege(privilege_);
        // The recent-page column comes with invitations, once.
        auto& general = AppConfig::GeneralConfig::Instance();
        // The column layout round-trips through the general config string: it is parsed, edited
        // and formatted back below.
        ColumnLayout layout = ParseColumnLayout(general.GetMinFormGridColTitle());
        const std::string recent = "最近访问页面";
        auto it = std::find_if(layout.begin(), layout.end(),
                               [&](const ColumnLayoutEntry& e) { return e.Name == recent; });
        // With invitations on and no such column, it is appended at kRecentPageSwitchWidth. A
        // repeated message finds it and adds nothing, and with invitations off every entry of that
        // name is erased.
        if (m.invitation && it == layout.end()) layout.push_back({recent, kRecentPageSwitchWidth});
        if (!m.invitation) {
            layout.erase(
                std::remove_if(layout.begin(), layout.end(),
                               [&](const ColumnLayoutEntry& e) { return e.Name == recent; }),
                layout.end());
        }
        // The layout is written back and applied on every call, even when nothing changed.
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
    // The warning flag is re-read from the display after its refresh, replacing the value the
    // rights set.
    noChatRightWarning_ = display_->NoChatRightWarning();
}

// ---------------------------------------------------------------------------------------
// Menu commands

void TMainForm::MenuItem_IsToolBarClick() {
    // Reading isHidden before the toggle flips the state: a hidden panel gives true, and the check
    // mark and the saved view setting follow it.
    const bool shown = panelToolBar_->isHidden();
    panelToolBar_->setVisible(shown);
    Action("MenuItem_IsToolBar")->setChecked(shown);
    AppConfig::ViewConfig::Instance().SetIsToolBar(shown);
}

void TMainForm::MenuItem_IsStatusBarClick() {
    // The status bar flips the same way, with its check mark and saved setting following the new
    // state.
    const bool shown = statusBar()->isHidden();
    statusBar()->setVisible(shown);
    Action("MenuItem_IsStatusBar")->setChecked(shown);
    AppConfig::ViewConfig::Instance().SetIsStatusBar(shown);
}

void TMainForm::OpenLibraryWindow(const std::string& command) {
    // Commands other than these two open nothing. agent_ must be set, since it is dereferenced
    // unchecked.
    if (command == "s1")
        KnowledgeDialogs::OpenLibraryManager(this, *agent_, 1);
    else if (command == "Menu_FFreUFileManger")
        KnowledgeDialogs::OpenSharedFiles(this, *agent_, agent_->GetServerSettings().maxFileSize);
}

void TMainForm::MenuItem_ToolOptionClick(bool hotKeysPage) {
    {
        // The block scope destroys the dialog once exec, which is modal, returns, before the
        // settings are read back below.
        TOptionForm options(*sound_, this);
        options.SelectPage(hotKeysPage ? 2 : 0);
        options.SetPrivilege(privilege_);
        options.exec();
    }
    // The settings the dialog may have changed are re-read: auto-away, the send-key checks and the
    // evaluation combo.
    autoAway_->SettingsChanged();
    SyncSendKeyMenu();
    if (evaluation_) evaluation_->UpdateWaitForEvalueCombo(nullptr);
}

void TMainForm::SyncSendKeyMenu() {
    const auto& hotKeys = AppConfig::HotKeyConfig::Instance();
    // The Ctrl+Enter and Enter checks come from one flag, so exactly one of them is checked. Each
    // lookup is tested because the chat pane may not have registered these names.
    if (QAction* a = Action("MenuItem_Key_CtrlEnter1")) a->setChecked(hotKeys.GetFastSendStyle());
    if (QAction* a = Action("MenuItem_Key_Enter1")) a->setChecked(!hotKeys.GetFastSendStyle());
    if (QAction* a = Action("MenuItem_SendMsgAfterToNextVisiotr"))
        a->setChecked(hotKeys.GetShiftAfterSendMsg());
}

namespace {
// The session object as the change-password dialog uses it.
class AgentPasswordService : public PasswordChangeService {
public:
    // Only a reference to the agent is held, so the agent must outlive this object.
    explicit AgentPasswordService(BusinessAgent& agent) : agent_(agent) {}
    void ActionChangePassword(const std::string& oldPassword,
                              const std::string& newPassword) override {
        agent_.ActionChangePassword(oldPassword, newPassword);
    }
    // This returns the agent's own event, so the dialog subscribes directly to the real completion
    // of the change.
    Util::Event<bool>& ChangePasswordDone() override { return agent_.Events().ChangePasswordDone; }

private:
    BusinessAgent& agent_;
};
}  // namespace

void TMainForm::MenuItem_MyPasswordClick() {
    if (!agent_) return;
    // The service is declared before the dialog, so it outlives the dialog that holds it.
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

void TMainForm::Image1Click() {
    // links_ is tested here because the logo button exists from BuildToolBar onward, whatever the
    // state of links_.
    if (links_) links_->OpenLogo();
}

}  // namespace Kestrum::Velquin
