/*
 * Turns a snapshot of the current visitor, its chat and the logged-in operator into enabled states
 * for the chat window's controls. ChatControlInputFor builds that snapshot from the session, and
 * ComputeChatControlStates applies a per-state table through a small Writer. The Writer only fills
 * optional slots, so any control it never writes keeps its present state. NobodyCurrentStates and
 * ChatPageHiddenStates give fixed results for when no visitor is current and when the chat page is
 * hidden. ArrangePairedToolButtons runs after the states are applied, reading them back through a
 * callback to pick which button of each pair shows.
 */
#include "session/ChatControlStates.h"

#include <algorithm>

#include "session/Activity.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "session/Visitor.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {
namespace {

using C = ChatControl;

// Indexed by the enum's underlying value, so the entries must stay in exactly the order of
// ChatControl.
constexpr std::string_view kNames[kChatControlCount] = {
    "ToolButtonInvitedChating",
    "MenuItem_InvitedChating2",
    "ToolButtonInitiatedChating",
    "MenuItem_InitiatedChating2",
    "ToolButtonPickVisitor",
    "MenuItem_PickVisitor2",
    "ToolButtonEndChating",
    "MenuItem_EndChating2",
    "ToolButtonTransferChating",
    "MenuItem_TransferChating2",
    "ToolButtonAcceptTransferChating",
    "MenuItem_ResponseTransferChating2",
    "ToolButton_Monitor",
    "MenuItem_Monitor2",
    "ToolButton_UnMonitor",
    "MenuItem_UnMonitor2",
    "ToolButton_CloseOperator",
    "MenuItem_CloseOperator2",
    "ToolButton_InsertChatting",
    "ToolButton_HoldUpChatting",
    "ToolButton_ExitInsertChatting",
    "ToolButtoninviteJoinChat",
    "ToolButtonExitinviteJoinChat",
    "MenuItem_RequestAssist",
    "ToolButton_Font",
    "ToolButton_File",
    "ToolButton_Capture",
    "ToolButton2",
    "Button_Push",
    "Edit_Url",
    "RichEdit_MsgInput",
    "ToolButton_ViewInstantTyping",
};

// The input group, switched together by Writer::Input. The send button is not listed because it
// follows inputOn and its own rule.
constexpr C kInput[] = {C::Font,     C::File,      C::Capture,  C::Remote,
                        C::PushLink, C::LinkField, C::MsgInput, C::ViewInstantTyping};

// Writes through to the caller's ChatControlStates and only ever assigns slots; a slot it never
// touches stays nullopt, meaning "unchanged".
class Writer {
public:
    explicit Writer(ChatControlStates& out) : out_(out) {}
    void Set(C c, bool on) { out_.enabled[static_cast<size_t>(c)] = on; }
    // A tool button and its menu twin.
    void Both(C tool, C menu, bool on) {
        Set(tool, on);
        Set(menu, on);
    }
    // The invite and initiate pairs move as one in every state of the table.
    void Invite(bool on) {
        Both(C::InviteTool, C::InviteMenu, on);
        Both(C::InitiateTool, C::InitiateMenu, on);
    }
    void Pick(bool on) { Both(C::PickTool, C::PickMenu, on); }
    void End(bool on) { Both(C::EndTool, C::EndMenu, on); }
    void Transfer(bool on) { Both(C::TransferTool, C::TransferMenu, on); }
    void Respond(bool on) { Both(C::RespondTool, C::RespondMenu, on); }
    void Supervise(bool monitor, bool unmonitor, bool close) {
        Both(C::MonitorTool, C::MonitorMenu, monitor);
        Both(C::UnmonitorTool, C::UnmonitorMenu, unmonitor);
        Both(C::CloseOpTool, C::CloseOpMenu, close);
    }
    // instantStrip is set on every call, so Input(true, false) hides the strip rather than leaving
    // it alone.
    void Input(bool on, bool strip) {
        for (C c : kInput) Set(c, on);
        out_.inputOn = on;
        out_.instantStrip = on && strip;
    }

private:
    ChatControlStates& out_;
};

// Monitoring, unmonitoring and closing the chat's operator for a supervisor who does not
// take part in the chat; `unmonitor` picks which of the first two the state offers.
void SupervisionRule(const ChatControlInput& in, bool unmonitor, Writer& w) {
    // Administrators hold both rights whatever their permission flags say.
    const bool admin = in.myRole == Operator::kRoleAdministrator;
    const bool monitorRight = admin || in.mayMonitor;
    const bool closeRight = admin || in.mayCloseOperator;
    // Nothing is offered to an operator already in the chat or over a chat run by an
    // administrator.
    if (!(monitorRight || closeRight) || in.meParticipant || in.chatOperatorAdmin) {
        w.Supervise(false, false, false);
        return;
    }
    // Example: a non-administrator with only mayMonitor and unmonitor=true gets monitor off,
    // unmonitor on and close off.
    w.Supervise(!unmonitor && monitorRight, unmonitor && monitorRight, closeRight);
}

}  // namespace

std::string_view ChatControlName(ChatControl control) {
    return kNames[static_cast<size_t>(control)];
}

// RequestAssist is skipped, so it stays nullopt and keeps its state. fileTreeEnabled and
// businessHint are also left unset.
ChatControlStates NobodyCurrentStates() {
    ChatControlStates out;
    out.known = true;
    for (size_t i = 0; i < kChatControlCount; ++i)
        if (static_cast<C>(i) != C::RequestAssist) out.enabled[i] = false;
    out.instantStrip = false;
    out.clearTyping = true;
    out.coBrowseCaption = "协同浏览";
    return out;
}

// known stays false and nothing else is written, so every other control keeps its state.
ChatControlStates ChatPageHiddenStates() {
    ChatControlStates out;
    for (C control : {C::InviteTool, C::InitiateTool, C::PickTool, C::EndTool, C::TransferTool,
                      C::RespondTool, C::MonitorTool, C::UnmonitorTool, C::CloseOpTool, C::Insert,
                      C::HoldUp, C::ExitInsert, C::Cooperate, C::ExitCooperate})
        out.enabled[static_cast<size_t>(control)] = false;
    return out;
}

ChatControlStates ComputeChatControlStates(const ChatControlInput& in) {
    ChatControlStates out;
    Writer w(out);
    const int s = in.state;

    // The hint is only touched in states 2, 18, 19 and 20 with a marketing type; there, a kind
    // other than 1 hides it, and any other state leaves it as it is.
    if (!in.marketingType.empty() && (s == 2 || s == 18 || s == 19 || s == 20)) {
        out.businessHint = in.kind == 1;
        if (in.kind == 1)
            out.businessHintText = "姓名:" + FullShownName(in.displayName) +
                                   "  登录名:" + in.loginName + "  用户类型:" + in.userType +
                                   "  主动营销类型:" + in.marketingType;
    }

    // The insert buttons start off; the states below turn on what they offer.
    w.Set(C::Insert, false);
    w.Set(C::HoldUp, false);
    // State 18 splits on how the operator joined: inserted offers ExitInsert, otherwise
    // ExitCooperate. Outside 18 both end up off.
    w.Set(C::ExitInsert, s == 18 && in.inserted);
    out.fileTreeEnabled = s != 18;
    w.Set(C::ExitCooperate, s == 18 && !in.inserted);
    w.Set(C::RequestAssist, s == 2 || s == 19);

    // For a state outside 0 to 20 the groups stay unset, and only the writes before and after the
    // switch take effect.
    out.known = s >= 0 && s <= 20;
    if (out.known) {
        out.clearTyping = true;
        // Everything off first; each state turns on its own.
        w.Invite(false);
        w.Pick(false);
        w.End(false);
        w.Transfer(false);
        w.Respond(false);
        w.Supervise(false, false, false);
        w.Input(false, false);
    }
    // States 6, 7, 9 to 13, 15 and 16 have no case, so they keep everything off from the reset
    // above.
    switch (s) {
        case 0:
        case 17:
            w.Invite(true);
            break;
        case 1:
            w.Pick(true);
            break;
        case 2:
        case 4:
            w.End(true);
            w.Transfer(in.colleagueAvailable);
            w.Input(true, in.instantTyping);
            break;
        // State 8 acts only while the pick flag is set; clearPickFlag tells the caller to spend it
        // so the next pass does nothing here.
        case 8:
            if (in.pickFlag) {
                w.End(true);
                w.Transfer(in.colleagueAvailable);
                w.Input(true, in.instantTyping);
                out.clearPickFlag = true;
            }
            break;
        case 3:
        case 20:
            SupervisionRule(in, false, w);
            w.Set(C::Insert, true);
            // Holding up is offered in state 3 but not in state 20.
            w.Set(C::HoldUp, s == 3);
            break;
        case 14:
            SupervisionRule(in, true, w);
            w.Set(C::Insert, true);
            // In state 14, holding up is offered only when the chat has no participants left.
            w.Set(C::HoldUp, in.noParticipants);
            break;
        case 5: {
            w.Respond(true);
            const bool closeRight =
                in.myRole == Operator::kRoleAdministrator || in.mayCloseOperator;
            w.Supervise(false, false, closeRight && !in.chatOperatorAdmin);
            break;
        }
        // Input turns all eight input controls on first. The lines after it must follow it to
        // switch File, Capture and Remote back off in state 18.
        case 18:
        case 19:
            w.Set(C::EndTool, s == 19);
            w.Input(true, in.instantTyping);
            w.Set(C::File, s == 19);
            w.Set(C::Capture, s == 19);
            w.Set(C::Remote, false);
            break;
        default:
            break;
    }

    // Transfer is unset only when the state is unknown, because the reset writes it for every
    // known state. Example: state 2 with a colleague available sets Transfer, so Cooperate is on;
    // state 0 leaves both off.
    if (s == 4) {
        w.Set(C::Cooperate, false);
    } else if (s == 19) {
        w.Set(C::Cooperate, true);
    } else if (auto transfer = out.Of(C::TransferTool)) {
        w.Set(C::Cooperate, *transfer);
    } else {
        out.cooperateFollowsTransfer = true;
    }

    out.coBrowseTab = in.coBrowsing && (s == 2 || s == 19);
    out.coBrowseCaption = in.coBrowsing ? "关闭协同" : "协同浏览";
    out.subjectPanelUsable = in.hasChat && (in.chatOperatorId == in.myId || s == 18 || s == 19) &&
                             s != 12 && s != 13 && s != 14;
    return out;
}

ChatToolSteps ComputeChatToolSteps(bool viewTypingEnabled, const Visitor* current,
                                   bool inputEnabled) {
    ChatToolSteps out;
    // A null current visitor, or one in state 18, keeps the forms off.
    out.forms = viewTypingEnabled && current && current->GetState() != 18;
    out.face = viewTypingEnabled;
    out.inputShown = inputEnabled;
    return out;
}

ChatControlInput ChatControlInputFor(const BusinessAgent& agent, const Visitor& visitor,
                                     bool pickFlag) {
    ChatControlInput in;
    in.state = visitor.GetState();
    in.kind = visitor.Kind;
    in.inserted = visitor.Inserted;
    in.coBrowsing = visitor.CoBrowsing;
    in.displayName = visitor.GetDisplayName();
    in.loginName = visitor.LoginName;
    in.userType = visitor.Details().UserType;
    in.marketingType = visitor.Details().Business;
    in.pickFlag = pickFlag;
    // Without an own operator, the role, ID and rights keep their defaults from ChatControlInput.
    const Operator* me = agent.GetOwnOperator();
    if (me) {
        in.myId = me->OperatorID;
        in.myRole = me->Role;
        in.mayMonitor = me->Permissions.Get(PermissionFlags::kMonitorOperators);
        in.mayCloseOperator = me->Permissions.Get(PermissionFlags::kCloseOperators);
    }
    // Without a current chat, hasChat and meParticipant stay false and noParticipants stays true.
    if (const ChattingActivity* chat = visitor.CurChat) {
        in.hasChat = true;
        if (const Operator* op = chat->GetOp()) {
            in.chatOperatorId = op->OperatorID;
            in.chatOperatorAdmin = op->Role == Operator::kRoleAdministrator;
        }
        const std::vector<std::string>& participants = chat->Participants();
        in.noParticipants = participants.empty();
        in.meParticipant =
            std::find(participants.begin(), participants.end(), in.myId) != participants.end();
        in.instantTyping = chat->Flag;
    }
    const bool admin = in.myRole == Operator::kRoleAdministrator;
    for (const auto& [id, op] : agent.GetOperators()) {
        if (!op || id == in.myId) continue;
        const int status = op->Status;
        if (status == Operator::kStatusOnline || status == Operator::kStatusBusy ||
            status == Operator::kStatusAway || (admin && status == Operator::kStatusHidden)) {
            in.colleagueAvailable = true;
            break;
        }
    }
    return in;
}

std::vector<std::pair<ChatControl, bool>> ArrangePairedToolButtons(
    int role, const PermissionFlags& flags, const std::function<bool(ChatControl)>& enabled) {
    struct Pair {
        C first, second;
        int permission;  // -1: always arranged
    };
    static constexpr Pair kPairs[] = {
        {C::PickTool, C::EndTool, PermissionFlags::kTakeChats},
        {C::TransferTool, C::RespondTool, PermissionFlags::kTakeChats},
        {C::MonitorTool, C::UnmonitorTool, PermissionFlags::kMonitorOperators},
        {C::Insert, C::ExitInsert, PermissionFlags::kInsertIntoChats},
        {C::Cooperate, C::ExitCooperate, -1},
    };
    const bool admin = role == Operator::kRoleAdministrator;
    std::vector<std::pair<ChatControl, bool>> out;
    for (const Pair& p : kPairs) {
        if (p.permission >= 0 && !admin && !flags.Get(static_cast<size_t>(p.permission))) continue;
        const bool firstOn = enabled(p.first);
        const bool secondOn = enabled(p.second);
        // The pick button is always hidden here. End shows only when pick is disabled and end is
        // enabled.
        if (p.first == C::PickTool) {
            // Picking is offered by the grid; the end button stands in its place.
            out.emplace_back(p.first, false);
            out.emplace_back(p.second, !firstOn && secondOn);
            continue;
        }
        // The second button shows only when the first is disabled and the second enabled;
        // otherwise the first shows. Example: Monitor off and Unmonitor on shows Unmonitor; both
        // off shows Monitor.
        const bool second = !firstOn && secondOn;
        out.emplace_back(p.first, !second);
        out.emplace_back(p.second, second);
    }
    return out;
}

}  // namespace Kestrum::Velquin
