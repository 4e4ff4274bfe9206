#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/down/PermissionFlags.h"

namespace Kestrum::Velquin {

class BusinessAgent;
class Visitor;

// The chat controls whose enabled state follows the current visitor, by the names the
// window's control registry knows them under (a tool button and its menu twin are two
// names that follow together except where the rule says otherwise).
enum class ChatControl : uint8_t {
    InviteTool,        // "邀请访客"
    InviteMenu,        // "邀请访客(&D)"
    InitiateTool,      // "主动对话"
    InitiateMenu,      // "主动对话(&F)"
    PickTool,          // "接受对话"
    PickMenu,          // "接受对话(&A)"
    EndTool,           // "结束对话"
    EndMenu,           // "结束对话(&C)"
    TransferTool,      // "传送对话"
    TransferMenu,      // "传送对话(&T)"
    RespondTool,       // "响应传送"
    RespondMenu,       // "响应传送(&R)"
    MonitorTool,       // "监控客服"
    MonitorMenu,       // "监控客服(&M)"
    UnmonitorTool,     // "取消监控"
    UnmonitorMenu,     // "取消监控(&U)"
    CloseOpTool,       // "关闭客服"
    CloseOpMenu,       // "关闭客服(&S)"
    Insert,            // "插入对话"
    HoldUp,            // "拦截对话"
    ExitInsert,        // "退出对话"
    Cooperate,         // "请求协同"
    ExitCooperate,     // "退出协同"
    RequestAssist,     // "请求协同(&A)"
    Font,              // "字体"
    File,              // "传送文件"
    Capture,           // "截屏"
    Remote,            // "远程协助"
    PushLink,          // the push button of the link field
    LinkField,         // the link field
    MsgInput,          // the reply input
    ViewInstantTyping  // "实时查看"
};
inline constexpr size_t kChatControlCount = static_cast<size_t>(ChatControl::ViewInstantTyping) + 1;

// The registry name of a control.
std::string_view ChatControlName(ChatControl control);

// What the rule reads of the current visitor, its chat and the logged-in operator.
struct ChatControlInput {
    int state = -1;
    int kind = 0;             // 1: a trusted visitor
    bool inserted = false;    // joined by inserting rather than by invitation
    bool coBrowsing = false;  // the visitor's co-browse flag
    std::string displayName, loginName, userType, marketingType;
    bool hasChat = false;
    std::string chatOperatorId;
    bool chatOperatorAdmin = false;
    bool meParticipant = false;  // my ID is in the chat's participant list
    bool noParticipants = true;
    bool instantTyping = false;  // the chat's instant-typing flag
    std::string myId;
    int myRole = 4;
    bool mayMonitor = false;          // "1_2"
    bool mayCloseOperator = false;    // "1_3"
    bool colleagueAvailable = false;  // another operator a chat can go to
    bool pickFlag = false;            // the grid marked a picked visitor's first line
};

// The states the rule gives; an unset control keeps its state.
struct ChatControlStates {
    std::array<std::optional<bool>, kChatControlCount> enabled{};
    // The state was one the table knows (0 to 20).
    bool known = false;
    // The input group is on: the send button follows its own rule (text to send).
    bool inputOn = false;
    // The instant-typing strip (unset: unchanged).
    std::optional<bool> instantStrip;
    // The typing label and the instant-typing memo are emptied.
    bool clearTyping = false;
    // The one-shot pick flag is spent.
    bool clearPickFlag = false;
    // "请求协同" takes the transfer button's state when the table left that unset.
    bool cooperateFollowsTransfer = false;
    // The frequently used files may be sent; unset: unchanged.
    std::optional<bool> fileTreeEnabled;
    // The business hint: unset unchanged; set: shown (with the text) or hidden.
    std::optional<bool> businessHint;
    std::string businessHintText;
    // The co-browse tab may show (when the visitor has a browser); false: hidden.
    bool coBrowseTab = false;
    // The co-browse button's caption: "关闭协同" or "协同浏览" (empty: unchanged).
    std::string coBrowseCaption;
    // The chat-subject panel may be used (judged without the panel's visibility).
    bool subjectPanelUsable = false;

    std::optional<bool> Of(ChatControl c) const { return enabled[static_cast<size_t>(c)]; }
};

// The whole rule for one visitor. Pure; safe on any thread.
ChatControlStates ComputeChatControlStates(const ChatControlInput& input);

// What the controls take when nobody is current: every chat tool and menu entry of the
// table off (the visitor menu's "请求协同(&A)" keeps its state), the input group off, the
// instant-typing strip hidden and the typing texts emptied. The frequently used files keep
// the state the last visitor's rule left them in.
ChatControlStates NobodyCurrentStates();

// What the chat operation buttons take while the chat page is not in front: the tool
// buttons of the operations on a visitor (invite, initiate, pick, end, transfer, respond,
// monitor, unmonitor, close operator, insert, hold up, exit insert, co-operation and its
// exit) off. Their menu twins, the input group and the co-browse caption keep their state;
// the current visitor's state enables the buttons again.
ChatControlStates ChatPageHiddenStates();

// The chat tools that follow the instant-typing button "实时查看" rather than the state
// table: the information form "信息收集" and the questionnaire "推送调查表" (and the
// remote-control button with them) need that button enabled and a current visitor that is
// not in a chat it joined (state 18); the emoticon button is enabled with that button; the
// reply input shows only while it is enabled (the send panel is white then).
struct ChatToolSteps {
    bool forms = false;
    bool face = false;
    bool inputShown = false;
};
ChatToolSteps ComputeChatToolSteps(bool viewTypingEnabled, const Visitor* current,
                                   bool inputEnabled);

// Reads the input from the session: the visitor, its chat, the operators and the flag.
ChatControlInput ChatControlInputFor(const BusinessAgent& agent, const Visitor& visitor,
                                     bool pickFlag);

// The pairs of tool buttons of which one shows at a time, after the state rule. For each
// pair arranged for this operator, the visibility of its two buttons; a pair that is not
// arranged keeps whatever visibility it has and is not listed. `enabled` answers for the
// buttons' current enabled state.
std::vector<std::pair<ChatControl, bool>> ArrangePairedToolButtons(
    int role, const PermissionFlags& flags, const std::function<bool(ChatControl)>& enabled);

}  // namespace Kestrum::Velquin
