/*
 * Creates the chat, visitor-menu and tools-menu actions, registers each with the ControlRegistry
 * by name, and carries out the operator's chat operations behind them. Refresh sets each action's
 * visibility and enablement from three inputs kept per name in controls_by_name_: what the
 * registry last pushed, the paired-button arrangement, and the rule set through SetState. Handlers
 * read the current or selected visitor from the agent; those that ask first go through ConfirmFor,
 * which finds the visitor again when the box is answered. Windows are opened through hooks_ and
 * pane_ callbacks; an unset one makes its click do nothing.
 */
#include "ui/chat/ChatActions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

#include "config/FontConfig.h"
#include "config/GeneralConfig.h"
#include "platform/Dialogs.h"
#include "protocol/up/PushFileError.h"
#include "session/Activity.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "session/PushLinkRule.h"
#include "session/Visitor.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/frame/MainWindowServices.h"
#include "util/Loger.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {
namespace {

namespace Box = Platform::Box;
constexpr char kCaption[] = "Tarvo在线客服平台通知";
constexpr char kInfoFormCaption[] = "Velquin沟通平台";

// Empty when the visitor has no current chat or that chat has no operator.
std::string ChatOperatorName(const Visitor& v) {
    const Operator* op = v.CurChat ? v.CurChat->GetOp() : nullptr;
    return op ? FullShownName(op->Name) : std::string();
}

}  // namespace

ChatActions::ChatActions(BusinessAgent& agent, MainWindowServices& services,
                         ControlRegistry& controls, QWidget* parent, Pane pane)
    : QObject(parent),
      agent_(agent),
      services_(services),
      controls_(controls),
      parent_(parent),
      pane_(std::move(pane)) {
    // A null handler leaves the action unconnected here: the end-chat, capture and two block items
    // are connected below, the rest by whoever reads them from the registry. Names must be
    // distinct, since Add keys controls_by_name_ by name and a repeat would replace the earlier
    // action there.
    struct Entry {
        const char* name;
        const char* caption;
        const char* hint;
        void (ChatActions::*handler)();
    };
    static const Entry kEntries[] = {
        // the tool bar
        {"ToolButtonInvitedChating", "邀请访客", nullptr, &ChatActions::InviteVisitor},
        {"ToolButtonInitiatedChating", "主动对话", nullptr, &ChatActions::InitiateChat},
        {"ToolButtonPickVisitor", "接受对话", nullptr, &ChatActions::PickVisitor},
        {"ToolButtonEndChating", "结束对话", nullptr, nullptr},
        {"ToolButtonTransferChating", "传送对话", nullptr, &ChatActions::TransferChat},
        {"ToolButtonAcceptTransferChating", "响应传送", nullptr, &ChatActions::RespondToTransfer},
        {"ToolButtoninviteJoinChat", "请求协同", nullptr, &ChatActions::RequestCooperation},
        {"ToolButtonExitinviteJoinChat", "退出协同", nullptr, &ChatActions::ExitCooperation},
        {"ToolButton_InsertChatting", "插入对话", nullptr, &ChatActions::InsertChat},
        {"ToolButton_ExitInsertChatting", "退出对话", "退出插入对话", &ChatActions::ExitInsert},
        {"ToolButton_HoldUpChatting", "拦截对话", nullptr, &ChatActions::HoldUpChat},
        {"ToolButton_Monitor", "监控客服", nullptr, &ChatActions::Monitor},
        {"ToolButton_UnMonitor", "取消监控", nullptr, &ChatActions::Unmonitor},
        {"ToolButton_CloseOperator", "关闭客服", nullptr, &ChatActions::CloseOperator},
        {"ToolButton_SendQuestionary", "信息收集", "请访客留下联系方式",
         &ChatActions::SendCollectInfoTable},
        {"ToolButton_PushChart", "推送调查表", nullptr, &ChatActions::SendQuestionary},
        // remote assistance and co-browsing take their clicks from the registry themselves
        {"ToolButton2", "远程协助", nullptr, nullptr},
        // the chat pane's buttons
        {"ToolButton_File", "传送文件", nullptr, &ChatActions::PushFile},
        {"ToolButton_Capture", "截屏", "发送屏幕截图", nullptr},
        {"ToolButton_HelpBrowse", "协同浏览", nullptr, nullptr},
        // the visitor menu
        {"MenuItem_InvitedChating2", "邀请访客(&D)", nullptr, &ChatActions::InviteVisitor},
        {"MenuItem_InitiatedChating2", "主动对话(&F)", nullptr, &ChatActions::InitiateChat},
        {"MenuItem_PickVisitor2", "接受对话(&A)", nullptr, &ChatActions::PickVisitor},
        {"MenuItem_EndChating2", "结束对话(&C)", nullptr, nullptr},
        {"MenuItem_TransferChating2", "传送对话(&T)", nullptr, &ChatActions::TransferChat},
        {"MenuItem_ResponseTransferChating2", "响应传送(&R)", nullptr,
         &ChatActions::RespondToTransfer},
        {"MenuItem_RequestAssist", "请求协同(&A)", nullptr, &ChatActions::RequestCooperation},
        {"MenuItem_Monitor2", "监控客服(&M)", nullptr, &ChatActions::Monitor},
        {"MenuItem_UnMonitor2", "取消监控(&U)", nullptr, &ChatActions::Unmonitor},
        {"MenuItem_CloseOperator2", "关闭客服(&S)", nullptr, &ChatActions::CloseOperator},
        {"MenuItem_PreventIP", "阻止该访客IP(&P)", nullptr, nullptr},
        {"MenuItem_PreventVID", "阻止该登录用户(&I)", nullptr, nullptr},
        {"MenuItem_UnPrevent", "取消阻止(&Q)", nullptr, &ChatActions::Unblock},
        {"MenuItem_SendQuestionary", "推送调查表", nullptr, &ChatActions::SendQuestionary},
        {"MenuItem_SendCollectInfoTable", "推送访客信息收集表", nullptr,
         &ChatActions::SendCollectInfoTable},
        // the tools menu
        {"MenuItem_Prevent", "访客阻止设置", nullptr, &ChatActions::BlockSettings},
        {"MenuItemInvlitedSet", "访客邀请设置", nullptr, &ChatActions::InvitationSettings},
        {"N19", "自动应答设置", nullptr, &ChatActions::AutoResponseSettings},
    };
    for (const Entry& e : kEntries) {
        QAction* action = Add(e.name, e.caption, e.hint);
        if (e.handler) connect(action, &QAction::triggered, this, e.handler);
    }
    // The pane's end-chat callback is checked at each click, so an unset callback makes both the
    // button and the menu item do nothing.
    for (const char* name : {"ToolButtonEndChating", "MenuItem_EndChating2"})
        connect(Action(name), &QAction::triggered, this, [this] {
            if (pane_.endChat) pane_.endChat();
        });
    connect(Action("ToolButton_Capture"), &QAction::triggered, this, [this] {
        if (pane_.capture) pane_.capture();
    });
    // Block(true) blocks the visitor's IP, Block(false) the logged-in user.
    connect(Action("MenuItem_PreventIP"), &QAction::triggered, this, [this] { Block(true); });
    connect(Action("MenuItem_PreventVID"), &QAction::triggered, this, [this] { Block(false); });
    // Hidden until the pairing shows them.
    controls_.DesignShow("ToolButton_ExitInsertChatting", false);
    controls_.DesignShow("ToolButtonExitinviteJoinChat", false);

    // The font button: a click asks for the custom font; its menu holds the window's two
    // font choices ("自定义字体", "默认字体"), which the window registers.
    fontMenu_ = new QMenu(parent);
    fontMenu_->setObjectName("PopupMenu_Font");
    // The two font actions belong to the window and may register after this constructor, so the
    // menu is filled on showing: once it holds any action it is left as it is; while neither is
    // registered it stays empty and retries at the next showing.
    connect(fontMenu_, &QMenu::aboutToShow, this, [this] {
        if (!fontMenu_->isEmpty()) return;
        for (const char* name : {"MenuItemSetFont", "MenuDefaultFont"})
            if (QAction* a = controls_.Action(name)) fontMenu_->addAction(a);
    });
    fontButton_ = new QToolButton(parent);
    // Add registers the font button's action like every other, so the registry can show, hide and
    // enable it too.
    fontButton_->setDefaultAction(Add("ToolButton_Font", "字体"));
    fontButton_->setMenu(fontMenu_);
    fontButton_->setPopupMode(QToolButton::MenuButtonPopup);
    fontButton_->setObjectName("ToolButton_Font");
    fontButton_->setAccessibleName("字体");
    connect(Action("ToolButton_Font"), &QAction::triggered, this,
            [this] { services_.ChooseInputFont(); });
}

QAction* ChatActions::Add(const std::string& name, const char* caption, const char* hint) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromStdString(name));
    if (hint) {
        action->setToolTip(QString::fromUtf8(hint));
        action->setStatusTip(QString::fromUtf8(hint));
    }
    controls_by_name_[name].action = action;
    controls_.Register(name, action);
    // The registry may call back after this object is gone; the guarded pointer turns such a call
    // into nothing. The name is captured by value.
    QPointer<ChatActions> self(this);
    controls_.RegisterCustom(name, [self, name](bool shown, bool enabled) {
        if (!self) return;
        Control& c = self->controls_by_name_[name];
        c.registryShown = shown;
        c.registryEnabled = enabled;
        self->Refresh(name);
    });
    return action;
}

void ChatActions::Refresh(const std::string& name) {
    auto it = controls_by_name_.find(name);
    if (it == controls_by_name_.end()) return;
    const Control& c = it->second;
    // A set arrangement overrides the registry's shown flag, and enabled needs both the registry
    // and the state rule, an unset rule counting as true. Example: registry shown and enabled,
    // arranged false, state false gives a hidden, disabled action; with arranged and state unset
    // it is shown and enabled.
    const bool shown = c.arranged.value_or(c.registryShown);
    const bool enabled = c.registryEnabled && c.state.value_or(true);
    if (c.action) {
        c.action->setVisible(shown);
        c.action->setEnabled(enabled);
    }
}

QAction* ChatActions::Action(const std::string& name) const {
    auto it = controls_by_name_.find(name);
    return it == controls_by_name_.end() ? nullptr : it->second.action;
}

QAction* ChatActions::Action(ChatControl control) const {
    return Action(std::string(ChatControlName(control)));
}

void ChatActions::SetState(const std::string& name, bool enabled) {
    auto it = controls_by_name_.find(name);
    if (it == controls_by_name_.end()) {
        // Another pane's control (the link box): the registry carries the state to it,
        // whether it registered before this rule ran or registers later.
        controls_.StateEnable(name, enabled);
        return;
    }
    // An unset rule never equals a bool, so the first rule always refreshes; setting the value
    // already held does nothing.
    if (it->second.state == enabled) return;
    it->second.state = enabled;
    Refresh(name);
}

bool ChatActions::StateEnabled(ChatControl control) const {
    auto it = controls_by_name_.find(std::string(ChatControlName(control)));
    // An unknown control or one with no rule counts as enabled.
    return it == controls_by_name_.end() || it->second.state.value_or(true);
}

bool ChatActions::Usable(const std::string& name) const {
    auto it = controls_by_name_.find(name);
    // Controls this class did not create are judged by the registry alone.
    if (it == controls_by_name_.end()) return controls_.Shown(name) && controls_.Enabled(name);
    const Control& c = it->second;
    // The same combination Refresh applies to the action, shown and enabled taken together.
    return c.arranged.value_or(c.registryShown) && c.registryEnabled && c.state.value_or(true);
}

void ChatActions::Apply(const ChatControlStates& states) {
    for (size_t i = 0; i < kChatControlCount; ++i) {
        // An unset entry leaves that control's current rule as it was.
        if (!states.enabled[i]) continue;
        const auto control = static_cast<ChatControl>(i);
        if (control == ChatControl::MsgInput || control == ChatControl::ViewInstantTyping)
            continue;  // the pane's own
        SetState(std::string(ChatControlName(control)), *states.enabled[i]);
    }
    // The cooperate button copies the transfer tool's rule, which the loop above has already set,
    // so this step must stay after the loop.
    if (states.cooperateFollowsTransfer)
        SetState("ToolButtoninviteJoinChat", StateEnabled(ChatControl::TransferTool));
    // The knowledge pane's shared-file tree: no file goes into a chat the operator joined.
    if (states.fileTreeEnabled) SetState("TreeView_FFile", *states.fileTreeEnabled);
    // An empty caption keeps the co-browsing button's current text.
    if (QAction* browse = Action("ToolButton_HelpBrowse");
        browse && !states.coBrowseCaption.empty())
        browse->setText(QString::fromStdString(states.coBrowseCaption));
}

void ChatActions::VisitorMenuPopup(const Visitor* current) {
    // Run before the visitor menu shows: blocking the login user is enabled only for a visitor
    // with both a login name and a user ID, the same test Block(false) makes.
    SetState("MenuItem_RequestAssist", StateEnabled(ChatControl::Cooperate));
    SetState("MenuItem_PreventVID",
             current && !current->LoginName.empty() && !current->GetUserID().empty());
}

void ChatActions::ApplyToolSteps(const ChatToolSteps& steps) {
    SetState("ToolButton_SendQuestionary", steps.forms);
    SetState("ToolButton_PushChart", steps.forms);
}

void ChatActions::ArrangePairedToolButtons() {
    const Operator* me = agent_.GetOwnOperator();
    if (!me) return;
    // The free function decides from the operator's role, permissions and the current state rules
    // which paired buttons show; each result is stored as the arrangement, which then overrides
    // the registry's shown flag.
    for (auto [control, shown] : Velquin::ArrangePairedToolButtons(
             me->Role, me->Permissions, [this](ChatControl c) { return StateEnabled(c); })) {
        const std::string name(ChatControlName(control));
        controls_by_name_[name].arranged = shown;
        Refresh(name);
    }
}

// --- helpers ---

Visitor* ChatActions::Current() const {
    return agent_.GetCurVisitor();
}

Visitor* ChatActions::Selected() const {
    return agent_.GetSelectedVisitor();
}

void ChatActions::ConfirmFor(const Visitor& visitor, Still still, const std::string& text, int type,
                             std::function<void(Visitor&)> act, const char* caption) {
    // The box may stay open while the server's messages arrive: the visitor is found again
    // by its ID once the operator answers, and nothing is done for one that went or, where
    // the operation works on the current visitor, for one that is no longer current.
    Platform::GetDialogs().Ask(text, caption ? caption : kCaption, type,
                               [this, self = QPointer<ChatActions>(this), id = visitor.ID, still,
                                act = std::move(act)](int button) {
                                   if (!self) return;
                                   // Only OK or Yes acts; any other answer does nothing.
                                   if (button != Box::kIdOk && button != Box::kIdYes) return;
                                   Visitor* now = nullptr;
                                   // Still::Current needs the visitor to be the current one with
                                   // the same ID; Still::Known accepts any visitor the agent still
                                   // finds by that ID, current or not.
                                   if (still == Still::Current) {
                                       Visitor* current = Current();
                                       if (current && current->ID == id) now = current;
                                   } else {
                                       now = agent_.FindVisitor(id);
                                   }
                                   if (now) act(*now);
                               });
}

// --- handlers ---

void ChatActions::PickVisitor() {
    if (Visitor* v = Current()) agent_.ActionPickVisitor(v);
}

void ChatActions::InviteVisitor() {
    if (!Current()) return;
    const auto& general = AppConfig::GeneralConfig::Instance();
    // The agent picks the visitor; only the configured texts are passed.
    agent_.ActionInvitedChat(general.GetInviteContent(), general.GetInvitedChatHint());
}

void ChatActions::InitiateChat() {
    if (Visitor* v = Current())
        ConfirmFor(*v, Still::Current, "是否要主动邀请该访客进行对话?",
                   Box::kYesNo | Box::kIconQuestion,
                   [this](Visitor&) { agent_.ActionInitiatedChat(); });
}

void ChatActions::TransferChat() {
    Visitor* v = Current();
    // The same hook serves transfer (false) and RequestCooperation's request (true); with no hook
    // nothing opens.
    if (v && hooks_.transfer) hooks_.transfer(parent_, v->ID, false);
}

void ChatActions::RespondToTransfer() {
    if (const Visitor* v = TransferOffered(); v && hooks_.answerTransfer)
        hooks_.answerTransfer(parent_, v->ID);
}

Visitor* ChatActions::TransferOffered() const {
    constexpr int kTransferOffered = 5;
    // Keeps a visitor only when its state equals kTransferOffered; a null visitor stays null.
    auto offered = [](Visitor* v) { return v && v->GetState() == kTransferOffered ? v : nullptr; };
    // The line chosen in the transfer list, else the visitor shown or selected, else the
    // first transfer waiting for my answer.
    if (Visitor* v = offered(agent_.FindVisitor(transferVisitor_))) return v;
    if (Visitor* v = offered(Current())) return v;
    if (Visitor* v = offered(Selected())) return v;
    // The last resort is the first offered visitor in the agent's own order of Visitors.
    for (const auto& [id, visitor] : agent_.Visitors)
        if (Visitor* v = offered(visitor.get())) return v;
    return nullptr;
}

void ChatActions::RequestCooperation() {
    Visitor* v = Current();
    if (v && hooks_.transfer) hooks_.transfer(parent_, v->ID, true);
}

void ChatActions::ExitCooperation() {
    // Kind 0 is passed for leaving a cooperation and 1 for leaving an inserted chat;
    // ActionExitParticipate gets it as given.
    LeaveJoinedChat("是否退出协同？", 0);
}

void ChatActions::ExitInsert() {
    LeaveJoinedChat("是否退出插入对话？", 1);
}

void ChatActions::LeaveJoinedChat(const char* question, int kind) {
    // With Still::Known the chat is left even if the visitor stopped being current while the box
    // was open.
    if (Visitor* v = Current())
        ConfirmFor(*v, Still::Known, question, Box::kYesNo | Box::kIconQuestion,
                   [this, kind](Visitor& now) { agent_.ActionExitParticipate(&now, kind); });
}

void ChatActions::InsertChat() {
    Visitor* v = Selected();
    // Works on the selected visitor, not the current one, and makes it current only after the
    // answer and only if it still has a chat, so the agent's insert acts on it.
    if (!v || !v->CurChat) return;
    const std::string text = "确定要插入客服\"" + ChatOperatorName(*v) + "\"与访客\"" +
                             FullShownName(v->GetDisplayName()) + "\"的对话吗?";
    ConfirmFor(*v, Still::Known, text, Box::kOkCancel | Box::kIconQuestion, [this](Visitor& now) {
        if (!now.CurChat) return;
        agent_.SetCurVisitor(&now);
        agent_.ActionInsertChatting();
    });
}

void ChatActions::HoldUpChat() {
    Visitor* v = Current();
    if (!v || !v->CurChat) return;
    const std::string text = "确定要拦截客服\"" + ChatOperatorName(*v) + "\"与访客\"" +
                             FullShownName(v->GetDisplayName()) + "\"的对话吗?";
    ConfirmFor(*v, Still::Current, text, Box::kOkCancel | Box::kIconQuestion,
               [this](Visitor&) { agent_.ActionHoldUpChatting(); });
}

void ChatActions::Monitor() {
    Visitor* v = Selected();
    if (!v || !v->CurChat) return;
    const Operator* me = agent_.GetOwnOperator();
    const std::string myId = me ? me->OperatorID : std::string();
    const auto& participants = v->CurChat->Participants();
    const Operator* op = v->CurChat->GetOp();
    const bool mine =
        std::find(participants.begin(), participants.end(), myId) != participants.end() ||
        (op && op->OperatorID == myId);
    if (mine) {
        Platform::GetDialogs().Ask("不能监控自己参与的对话", kCaption,
                                   Box::kOk | Box::kIconInformation, nullptr);
        return;
    }
    // The agent monitors the current visitor, so the selection is made current first.
    agent_.SetCurVisitor(v);
    agent_.ActionMonitorOperator();
}

void ChatActions::Unmonitor() {
    Visitor* v = Selected();
    if (!v || !v->CurChat) return;
    agent_.SetCurVisitor(v);
    agent_.ActionUnMonitorOperator();
}

void ChatActions::CloseOperator() {
    Visitor* v = Current();
    if (!v || !v->CurChat) return;
    ConfirmFor(*v, Still::Current, "确定要关闭客服\"" + ChatOperatorName(*v) + "\"吗？",
               Box::kOkCancel | Box::kIconQuestion,
               [this](Visitor&) { agent_.ActionCloseOperator(); });
}

void ChatActions::PushLinkText(const std::string& link) {
    Visitor* v = Current();
    // Button_Push is not created here, so Usable judges it through the registry.
    if (!v || !Usable("Button_Push")) return;
    // A link without a scheme or outside the server's allowed addresses gets a message and is not
    // sent.
    switch (CheckPushLink(link, agent_.GetServerSettings().allowedUrls)) {
        case PushLinkVerdict::NoScheme:
            Platform::GetDialogs().Ask(std::string(kPushLinkNoScheme), kCaption, Box::kOk, nullptr);
            return;
        case PushLinkVerdict::NotAllowed:
            Platform::GetDialogs().Ask(std::string(kPushLinkNotAllowed), kCaption, Box::kOk,
                                       nullptr);
            return;
        case PushLinkVerdict::Ok:
            break;
    }
    agent_.ActionPush(link);
    services_.ResetVisitorNewMsgState(Current());
    if (pane_.focusInput) pane_.focusInput();
}

void ChatActions::PushFile() {
    if (!Current()) return;
    // The current visitor is read again after the file dialog, since the operator may have
    // switched or the visitor left meanwhile; no path or no visitor ends the click.
    const std::optional<std::string> path = services_.ChooseFileToSend();
    Visitor* v = Current();
    if (!path || !v) return;
    try {
        // A PushFileError is logged and ends the click, leaving the visitor's new-message state as
        // it was.
        agent_.ActionPushFile(*path, agent_.GetServerSettings().maxFileSize, 0);
    } catch (const PushFileError& e) {
        Log().Error("TMainForm::ToolButton_FileClick", e.what());
        return;
    }
    services_.ResetVisitorNewMsgState(Current());
}

void ChatActions::SendCollectInfoTable() {
    PushForm(false);
}

void ChatActions::SendQuestionary() {
    PushForm(true);
}

void ChatActions::PushForm(bool questionnaire) {
    Visitor* v = Current();
    if (!v) return;
    auto send = [this, questionnaire](Visitor& now) {
        if (questionnaire) {
            agent_.ActionSendQuestionary();
            // The flag makes the next push of the same form ask first.
            now.QuestionnaireSent = true;
        } else {
            agent_.ActionSendCollectInfoTable();
            now.InfoFormSent = true;
        }
    };
    // The first push of a form goes out at once without asking.
    if (!(questionnaire ? v->QuestionnaireSent : v->InfoFormSent)) return send(*v);
    // Repeat pushes ask first; the information-form question carries its own caption rather than
    // the default one.
    if (questionnaire)
        ConfirmFor(*v, Still::Current, "您已给当前访客推送过调查表了,还需推送吗?",
                   Box::kOkCancel | Box::kIconQuestion, send);
    else
        ConfirmFor(*v, Still::Current, "您已给当前访客推送过信息收集表了,还需推送吗?",
                   Box::kOkCancel | Box::kIconQuestion, send, kInfoFormCaption);
}

void ChatActions::Block(bool byIp) {
    Visitor* v = Current();
    if (!v) return;
    if (byIp) {
        // The IP block opens the blocking hook for this visitor; BlockSettings opens the same hook
        // with an empty ID.
        if (hooks_.blocking) hooks_.blocking(parent_, v->ID);
        return;
    }
    // A login-user block needs both a login name and a user ID.
    if (v->LoginName.empty() || v->GetUserID().empty()) return;
    if (hooks_.blockLoginUser) hooks_.blockLoginUser(parent_, v->ID);
}

void ChatActions::BlockSettings() {
    if (hooks_.blocking) hooks_.blocking(parent_, std::string());
}

void ChatActions::Unblock() {
    Visitor* v = Current();
    if (!v) return;
    // ID and IP are copied first, so the second agent call does not read them through v after the
    // first has run.
    const std::string id = v->ID;
    const std::string ip = v->IP;
    agent_.UnPreventVisitor(id);
    agent_.UnPreventIP(ip);
}

void ChatActions::InvitationSettings() {
    if (hooks_.invitationSettings) hooks_.invitationSettings(parent_);
}

void ChatActions::AutoResponseSettings() {
    if (hooks_.autoResponse) hooks_.autoResponse(parent_);
}

}  // namespace Kestrum::Velquin
