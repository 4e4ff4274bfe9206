#pragma once
#include <cstdint>

namespace Kestrum::Velquin {

// A visitor's state number as the server sends it, and the sets of states the panes ask
// about, each by a name that says what it means. 7 to 13 and 15 mark an operation in
// progress; of those only 8 is asked about.
namespace VisitorStates {

inline constexpr int32_t kBrowsing = 0;
inline constexpr int32_t kRequestingChat = 1;
inline constexpr int32_t kChattingWithMe = 2;
inline constexpr int32_t kChattingWithOther = 3;
inline constexpr int32_t kTransferredByMe = 4;
inline constexpr int32_t kTransferredToMe = 5;
inline constexpr int32_t kInvited = 6;
// Accepted by me, the server's answer still to come.
inline constexpr int32_t kBeingPicked = 8;
inline constexpr int32_t kMonitoredByMe = 14;
inline constexpr int32_t kOffline = 16;
inline constexpr int32_t kInvitationAccepted = 17;
// A multi-party chat I take part in, one I started, one among other operators.
inline constexpr int32_t kJoinedMultiParty = 18;
inline constexpr int32_t kStartedMultiParty = 19;
inline constexpr int32_t kOthersMultiParty = 20;

// A chat I hold alone: mine, or mine while I transfer it.
constexpr bool IsMyOwnChat(int32_t s) {
    return s == kChattingWithMe || s == kTransferredByMe;
}

// I lead the chat: my own chat, or a multi-party chat I started.
constexpr bool LeadsMyChat(int32_t s) {
    return IsMyOwnChat(s) || s == kStartedMultiParty;
}

// I talk with the visitor: my chat, or a multi-party chat I take part in or started.
constexpr bool TalksWithMe(int32_t s) {
    return s == kChattingWithMe || s == kJoinedMultiParty || s == kStartedMultiParty;
}

// A chat of mine runs: my own chat, or a multi-party chat I take part in or started.
constexpr bool HasMyLiveChat(int32_t s) {
    return IsMyOwnChat(s) || s == kJoinedMultiParty || s == kStartedMultiParty;
}

// The visitor counts among those chatting with me: a chat of mine runs, or I just accepted
// the visitor.
constexpr bool IsChattingWithMe(int32_t s) {
    return HasMyLiveChat(s) || s == kBeingPicked;
}

// The redraw of the visitor list opens a chat tab for it: my chat, or a multi-party chat
// I take part in.
constexpr bool OpensChatTab(int32_t s) {
    return s == kChattingWithMe || s == kJoinedMultiParty;
}

}  // namespace VisitorStates

// Where an operator's line comes from: typed into the chat input, or an answer chosen
// from the FAQ or knowledge library.
enum class LineOrigin { ChatInput, LibraryAnswer };

// How the line goes to the visitor: as a reply of my own chat, as a line of a chat I
// joined, started with other operators or monitor, or not at all.
enum class OutboundRoute { None, Reply, Joined };

// The one rule for both origins. The chat input reaches my own chat as replies and the
// multi-party chats and a monitored chat as joined lines; a library answer reaches my own
// chat and the states 22 to 24 as replies and the multi-party chats and state 21 as joined
// lines, but not a monitored chat.
OutboundRoute OutboundRouteFor(int32_t state, LineOrigin origin);

}  // namespace Kestrum::Velquin
