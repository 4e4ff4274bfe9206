// The session object's outgoing side: the four send queues, the three ways a command
// reaches a channel, the operator's actions on a visitor's chat, the session-wide,
// operator and SMS actions, and the local block and chatting-visitor operations.
#include <algorithm>
#include <climits>
#include <exception>
#include <thread>

#include "net/AgentChannel.h"
#include "platform/Dialogs.h"
#include "protocol/down/GetFAQLoreXML.h"
#include "protocol/up/AcceptParticipate.h"
#include "protocol/up/AcceptTransfer.h"
#include "protocol/up/ChangePassword.h"
#include "protocol/up/CloseOperator.h"
#include "protocol/up/ClosePhoneVisitorChat.h"
#include "protocol/up/CloseVisitorChat.h"
#include "protocol/up/ConnectivityTest.h"
#include "protocol/up/DelFreUFile.h"
#include "protocol/up/ExitParticipate.h"
#include "protocol/up/FreshChaterCount.h"
#include "protocol/up/GetFaqFile.h"
#include "protocol/up/GetRandomID.h"
#include "protocol/up/GetVisitorInfo.h"
#include "protocol/up/HoldUpChatting.h"
#include "protocol/up/INVITEJOINCHAT.h"
#include "protocol/up/InitiatedChat.h"
#include "protocol/up/InsertChatting.h"
#include "protocol/up/InvitedChat.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/Logout.h"
#include "protocol/up/MonitorOperator.h"
#include "protocol/up/PickVisitor.h"
#include "protocol/up/SendCollectInfoTable.h"
#include "protocol/up/SendQuestionary.h"
#include "protocol/up/SetStatus.h"
#include "protocol/up/SetViewInstantTyping.h"
#include "protocol/up/TransferChat.h"
#include "protocol/up/Typing.h"
#include "protocol/up/UploadCannedUrl.h"
#include "protocol/up/UploadFAQ.h"
#include "protocol/up/UploadFavor.h"
#include "protocol/up/UploadPersonFAQ.h"
#include "protocol/up/VisitorInfoUrl.h"
#include "session/BlockLists.h"
#include "session/BusinessAgent.h"
#include "session/OutboundText.h"
#include "session/VisitorStates.h"
#include "util/HtmlHelpers.h"
#include "util/HtmlSafe.h"
#include "util/Loger.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

// --- command posting ---

BusinessAgent::OutboundScope::OutboundScope(BusinessAgent& agent)
    : agent_(agent), operation_(agent) {
    // Scopes nest: the depth counts the actions now running on this session object, so a post that
    // fails inside any of them is only queued in failedPosts_ and answered once the outermost
    // scope ends.
    ++agent_.outboundDepth_;
}

// Only the scope that brings the depth back to zero answers the failed posts. An exception from
// the answers is logged and not rethrown, because a destructor that throws during unwinding ends
// the program.
BusinessAgent::OutboundScope::~OutboundScope() {
    if (--agent_.outboundDepth_ != 0) return;
    try {
        agent_.AnswerFailedPosts();
    } catch (const std::exception& e) {
        Log().Error("BusinessAgent::AnswerFailedPosts", e.what());
    }
}

// Hands each failed command to the response handler as if the server had answered it, in the order
// the posts failed.
void BusinessAgent::AnswerFailedPosts() {
    // Each answer may post again (and fail again): take the list anew each round.
    while (!failedPosts_.empty()) {
        // Takes the front before erasing it, so the command is owned here while the handler runs
        // and may append new failures.
        std::unique_ptr<LMUpMessage> command = std::move(failedPosts_.front());
        failedPosts_.erase(failedPosts_.begin());
        // Raising the depth while the handler runs makes a post that fails inside the handler join
        // failedPosts_ rather than re-enter this method; the while loop answers it in a later
        // round.
        ++outboundDepth_;
        // Restores the depth even when the handler throws, so a later scope can still reach zero.
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{outboundDepth_};
        // Ownership of the command moves into the response, so it lives until the handler is done
        // with it.
        LMUpResponseHander(std::make_unique<LMUpResponse>(std::move(command), 0));
    }
}

// Posts to the channel serving serverUrl. A null command is dropped.
void BusinessAgent::PostToServer(const std::string& serverUrl,
                                 std::unique_ptr<LMUpMessage> command) {
    if (!command) return;
    AgentChannel* channel = GetControllerByServer(serverUrl);
    // When no channel serves the URL, the command is kept and answered as failed rather than lost.
    // Until the outermost scope ends, a pointer the caller took before posting still points at a
    // live command.
    if (!channel) {
        Log().Error("BusinessAgent::PostToServer",
                    "no channel for the server " + serverUrl + " of command " +
                        std::to_string(command->GetCode()) + "; answered as failed");
        failedPosts_.push_back(std::move(command));
        // Outside every action there is no scope left to answer it later, so it is answered now.
        if (outboundDepth_ == 0) AnswerFailedPosts();
        return;
    }
    channel->PostCommand(std::move(command));
}

// Same handling of a missing channel as PostToServer, but for the main channel.
void BusinessAgent::PostToMain(std::unique_ptr<LMUpMessage> command) {
    if (!command) return;
    AgentChannel* channel = GetMainChannel();
    if (!channel) {
        Log().Error("BusinessAgent::PostToMain", "no main channel for command " +
                                                     std::to_string(command->GetCode()) +
                                                     "; answered as failed");
        failedPosts_.push_back(std::move(command));
        if (outboundDepth_ == 0) AnswerFailedPosts();
        return;
    }
    channel->PostCommand(std::move(command));
}

// Builds one fresh command per distinct channel and stamps each with that channel's base URL. make
// must return a non-null command. With raiseEach, UpCommandQueued is raised once per channel. The
// result is the last command posted, or nullptr when there are no channels.
LMUpMessage* BusinessAgent::PostToEvery(const std::function<std::unique_ptr<LMUpMessage>()>& make,
                                        bool raiseEach) {
    LMUpMessage* last = nullptr;
    for (AgentChannel* channel : DistinctChannels()) {
        std::unique_ptr<LMUpMessage> command = make();
        command->SetServerUrl(channel->GetBaseUrl());
        last = command.get();
        channel->PostCommand(std::move(command));
        if (raiseEach) events_.UpCommandQueued.Raise(last);
    }
    return last;
}

// Sends at most one command per call, taking the front of the first non-empty queue in this order:
// chat lines, pushes, operator messages, SMS. For example, with one chat line and one push queued,
// a call sends only the chat line, and the push waits for the next call.
void BusinessAgent::InternalSendAllMsg() {
    OutboundScope scope(*this);
    if (!SendMsgList.empty()) {
        std::unique_ptr<SendMsg> command = std::move(SendMsgList.front());
        SendMsgList.pop_front();
        // Read before the move, because the command leaves this method's hands at PostToServer and
        // the log lines after it still need these values.
        const std::string visitorId = command->GetVisitorID();
        const std::string text = command->GetText();
        Log().Log(Loger::kStamp, "SendMSG MSG CMD:304", "visitor" + visitorId + ",MsgContent:" + text);
        const std::string serverUrl = command->GetServerUrl();
        PostToServer(serverUrl, std::move(command));
        Log().Log(Loger::kStamp, "InternalSendAllMsg PostMessage to SendingAgent",
                  "visitor" + visitorId + text);
    } else if (!PushList.empty()) {
        // Pushes, operator messages and SMS carry no visitor server, so they go to the main
        // channel.
        std::unique_ptr<Push> command = std::move(PushList.front());
        PushList.pop_front();
        PostToMain(std::move(command));
    } else if (!SendMsgToOperatorList.empty()) {
        std::unique_ptr<SendMsgToOperator> command = std::move(SendMsgToOperatorList.front());
        SendMsgToOperatorList.pop_front();
        PostToMain(std::move(command));
    } else if (!SendSmsMsgList.empty()) {
        std::unique_ptr<SendSmsMsg> command = std::move(SendSmsMsgList.front());
        SendSmsMsgList.pop_front();
        PostToMain(std::move(command));
    }
}

// --- shared steps of the actions ---

Visitor* BusinessAgent::CurrentChatVisitor() const {
    // A current visitor without an open chat counts as none.
    return curVisitor_ && curVisitor_->CurChat ? curVisitor_ : nullptr;
}

// Adds a plain operator-side line to the visitor's chat. It does nothing without a chat, and it
// redraws only when asked and only for the visitor on screen.
void BusinessAgent::AddOwnLine(Visitor* visitor, std::string_view html, bool redraw) {
    if (!visitor || !visitor->CurChat) return;
    visitor->CurChat->AddLine(0, ChattingActivity::kPlain, ChattingActivity::kFromOperator,
                              std::string(html));
    if (redraw && visitor == curVisitor_) events_.CurChatChanged.Raise();
}

// --- visitor chat actions ---

void BusinessAgent::SendChatLine(Visitor* visitor, const std::string& text, bool knowledgeBase,
                                 bool automatic, const std::string& displayText, bool joined) {
    // Shared path of plain and joined chat lines: queue the line, flush, announce it, then add it
    // to the chat log.
    if (!visitor || !visitor->CurChat) return;
    OutboundScope scope(*this);
    // Keeps the visitor alive while listeners of the events below run, even if they take it out of
    // the model.
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    // The server gets text, and the chat shows displayText when given. For example, text "hi" with
    // an empty displayText shows "hi".
    const std::string& shown = displayText.empty() ? text : displayText;
    auto command =
        std::make_unique<SendMsg>(visitor->ID, text, knowledgeBase, automatic, std::string());
    // A joined line differs only in the command's kind, in how it shows in the chat, and in the
    // sender name set below.
    if (joined) command->SetKind(2);
    command->SetServerUrl(visitor->ServerUrl);
    // The pointer is taken before the list takes ownership, so the event below can name the
    // command.
    LMUpMessage* queued = command.get();
    SendMsgList.push_back(std::move(command));
    if (!joined)
        Log().Log(Loger::kStamp, "ActionSendMsg add to SendMsgList", "visitor" + visitor->ID + text);
    // The line just queued is sent by this call only if no earlier chat line is still waiting in
    // front of it.
    InternalSendAllMsg();
    events_.UpCommandQueued.Raise(queued);
    // A listener may have closed the chat meanwhile.
    if (!visitor->CurChat) return;
    // The line shows the moment it went out, also when its chat is shown only later.
    auto& item = visitor->CurChat->AddLine(
        0, joined ? ChattingActivity::kJoined : ChattingActivity::kMessage,
        ChattingActivity::kFromOperator, shown);
    // The time text is stamped here, at sending time.
    item.TimeText = clock_->ShownTimeText();
    // Joined lines name this operator as sender, since more than one operator may write in that
    // chat.
    if (joined) item.SenderName = ownOperator_->Name;
    // Only the chat on screen needs redrawing.
    if (visitor == curVisitor_) events_.CurChatChanged.Raise();
}

void BusinessAgent::ActionSendMsg(Visitor* visitor, const std::string& text, bool knowledgeBase,
                                  bool automatic, const std::string& displayText) {
    SendChatLine(visitor, text, knowledgeBase, automatic, displayText, false);
}

void BusinessAgent::ActionSendJoinedMsg(Visitor* visitor, const std::string& text,
                                        bool knowledgeBase, bool automatic,
                                        const std::string& displayText) {
    SendChatLine(visitor, text, knowledgeBase, automatic, displayText, true);
}

// Pushes a URL to the current chat's visitor, at most once every five seconds.
void BusinessAgent::ActionPush(const std::string& url) {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    ChattingActivity& chat = *visitor->CurChat;
    const int64_t now = clock_->TickMs();
    // Whole seconds, truncated. For example, a last push at 10000 ms and now 15999 ms give 5, so
    // the push is allowed, while 14999 ms gives 4 and is refused.
    const int64_t elapsed = (now - chat.LastPushTick) / 1000;
    // A chat holding at most one item pushes without this limit.
    if (elapsed < 5 && chat.Items.size() > 1) {
        AddOwnLine(visitor, OutboundText::kPushTooOften, false);
    } else {
        chat.LastPushTick = now;
        // No server URL is set: pushes travel through the push queue to the main channel.
        auto command = std::make_unique<Push>(visitor->ID, url);
        LMUpMessage* queued = command.get();
        PushList.push_back(std::move(command));
        InternalSendAllMsg();
        events_.UpCommandQueued.Raise(queued);
        AddOwnLine(visitor, OutboundText::PushedLine(url), false);
    }
    // Both branches add a line without redrawing, so the redraw happens once here. The visitor is
    // the current one.
    events_.CurChatChanged.Raise();
}

// Needs only a current visitor, not an open chat. The command goes straight to the visitor's
// server, bypassing the send queues.
void BusinessAgent::ActionTyping() {
    Visitor* visitor = curVisitor_;
    if (!visitor) return;
    OutboundScope scope(*this);
    auto command = std::make_unique<Typing>(visitor->ID);
    command->SetServerUrl(visitor->ServerUrl);
    LMUpMessage* queued = command.get();
    PostToServer(visitor->ServerUrl, std::move(command));
    events_.UpCommandQueued.Raise(queued);
}

// Works on any given visitor, current or not.
void BusinessAgent::ActionSetViewInstantTyping(bool view, Visitor* visitor) {
    if (!visitor) return;
    OutboundScope scope(*this);
    auto command = std::make_unique<SetViewInstantTyping>(visitor->ID, view);
    command->SetServerUrl(visitor->ServerUrl);
    LMUpMessage* queued = command.get();
    PostToServer(visitor->ServerUrl, std::move(command));
    events_.UpCommandQueued.Raise(queued);
}

namespace {

// Posts a visitor command, raises UpCommandQueued when asked, then sets the state of an
// operation in progress (negative: none).
template <class Command, class... Args>
void VisitorCommand(BusinessAgent& agent, Visitor* visitor, bool raise, int32_t state,
                    const std::function<void(std::unique_ptr<LMUpMessage>)>& post, Args&&... args) {
    // The visitor's ID is always the command's first constructor argument, followed by the extra
    // arguments.
    auto command = std::make_unique<Command>(visitor->ID, std::forward<Args>(args)...);
    command->SetServerUrl(visitor->ServerUrl);
    LMUpMessage* queued = command.get();
    post(std::move(command));
    // Raised before the state changes, so UpCommandQueued listeners still see the old state.
    if (raise) agent.Events().UpCommandQueued.Raise(queued);
    if (state >= 0) agent.SetVisitorState(visitor, state);
}

}  // namespace

// Captures the server URL by value when the lambda is built, so the post goes to the server the
// visitor had when the action began.
#define VELQUIN_POST_TO(visitor)                                               \
    [this, url = (visitor)->ServerUrl](std::unique_ptr<LMUpMessage> command) { \
        PostToServer(url, std::move(command));                                 \
    }

// Any visitor can be picked, whether or not it has a chat.
void BusinessAgent::ActionPickVisitor(Visitor* visitor) {
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    VisitorCommand<PickVisitor>(*this, visitor, true, 8, VELQUIN_POST_TO(visitor));
}

// The questionnaire choice travels as the byte 1 or 0.
void BusinessAgent::ActionCloseVisitorChat(bool questionnaire) {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    VisitorCommand<CloseVisitorChat>(*this, visitor, true, 9, VELQUIN_POST_TO(visitor),
                                     static_cast<uint8_t>(questionnaire ? 1 : 0));
}

// Uses the current visitor, with no chat required.
void BusinessAgent::ActionInvitedChat(const std::string& settings, const std::string& text) {
    Visitor* visitor = curVisitor_;
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    VisitorCommand<InvitedChat>(*this, visitor, true, 6, VELQUIN_POST_TO(visitor), settings, text);
}

void BusinessAgent::ActionInitiatedChat() {
    Visitor* visitor = curVisitor_;
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    VisitorCommand<InitiatedChat>(*this, visitor, true, 7, VELQUIN_POST_TO(visitor));
}

void BusinessAgent::ActionTransferChat(const std::string& operatorId, const std::string& reason) {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    VisitorCommand<TransferChat>(*this, visitor, true, 4, VELQUIN_POST_TO(visitor), operatorId,
                                 reason);
}

// Uses the same command type as an operator transfer, with the skill ID in the operator's place.
// The kind is set before posting, so VisitorCommand cannot be used here.
void BusinessAgent::ActionTransferChatToSkill(const std::string& skillId,
                                              const std::string& reason) {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    auto command = std::make_unique<TransferChat>(visitor->ID, skillId, reason);
    command->SetKind(2);
    command->SetServerUrl(visitor->ServerUrl);
    LMUpMessage* queued = command.get();
    PostToServer(visitor->ServerUrl, std::move(command));
    events_.UpCommandQueued.Raise(queued);
    SetVisitorState(visitor, 4);
}

void BusinessAgent::ActionAcceptTransfer(bool viewHistory) {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    // The chat's operator is the one who offered the transfer. Without one, an empty ID is sent.
    Operator* from = visitor->CurChat->GetOp();
    // Copied before the posts and state change, so the balloon removal at the end uses the ID the
    // transfer was accepted for.
    const std::string visitorId = visitor->ID;
    auto command = std::make_unique<AcceptTransfer>(from ? from->OperatorID : std::string(),
                                                    visitorId, true, viewHistory, std::string());
    command->SetServerUrl(visitor->ServerUrl);
    LMUpMessage* queued = command.get();
    PostToServer(visitor->ServerUrl, std::move(command));
    events_.UpCommandQueued.Raise(queued);
    SetVisitorState(visitor, 10);
    events_.DelBalloonMsg.Raise(visitorId, 0);
}

// Unlike accepting, refusing sends no history flag and leaves the visitor's state unchanged. Only
// the balloon is removed.
void BusinessAgent::ActionRefuseTransfer(const std::string& reason) {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    Operator* from = visitor->CurChat->GetOp();
    const std::string visitorId = visitor->ID;
    auto command = std::make_unique<AcceptTransfer>(from ? from->OperatorID : std::string(),
                                                    visitorId, false, false, reason);
    command->SetServerUrl(visitor->ServerUrl);
    LMUpMessage* queued = command.get();
    PostToServer(visitor->ServerUrl, std::move(command));
    events_.UpCommandQueued.Raise(queued);
    events_.DelBalloonMsg.Raise(visitorId, 0);
}

// Needs no visitor object: the caller supplies the visitor ID and the server. No UpCommandQueued
// event is raised.
void BusinessAgent::ActionInviteJoinChat(const std::string& visitorId,
                                         const std::vector<std::string>& operatorIds,
                                         const std::string& reason, const std::string& serverUrl) {
    OutboundScope scope(*this);
    auto command = std::make_unique<INVITEJOINCHAT>(visitorId, operatorIds, reason);
    command->SetServerUrl(serverUrl);
    PostToServer(serverUrl, std::move(command));
}

// The answer travels as decimal text, for example 2 becomes "2". There is no event and no state
// change.
void BusinessAgent::ActionAcceptParticipate(Visitor* visitor, const std::string& invitingOperatorId,
                                            int answer) {
    if (!visitor) return;
    OutboundScope scope(*this);
    VisitorCommand<AcceptParticipate>(*this, visitor, false, -1, VELQUIN_POST_TO(visitor),
                                      invitingOperatorId, std::to_string(answer));
}

void BusinessAgent::ActionExitParticipate(Visitor* visitor, int exitKind) {
    if (!visitor) return;
    OutboundScope scope(*this);
    VisitorCommand<ExitParticipate>(*this, visitor, false, -1, VELQUIN_POST_TO(visitor),
                                    static_cast<int32_t>(exitKind));
}

// Names the chat's operator, or an empty ID without one. Unlike most visitor actions, it raises no
// event.
void BusinessAgent::ActionInsertChatting() {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    Operator* op = visitor->CurChat->GetOp();
    VisitorCommand<InsertChatting>(*this, visitor, false, 12, VELQUIN_POST_TO(visitor),
                                   op ? op->OperatorID : std::string());
}

void BusinessAgent::ActionHoldUpChatting() {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    Operator* op = visitor->CurChat->GetOp();
    VisitorCommand<HoldUpChatting>(*this, visitor, false, 12, VELQUIN_POST_TO(visitor),
                                   op ? op->OperatorID : std::string());
}

// The notice line is added and the chat redrawn before UpCommandQueued is raised, so listeners of
// that event see the chat already updated.
void BusinessAgent::ActionSendQuestionary() {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    auto command = std::make_unique<SendQuestionary>(visitor->ID);
    command->SetServerUrl(visitor->ServerUrl);
    LMUpMessage* queued = command.get();
    PostToServer(visitor->ServerUrl, std::move(command));
    AddOwnLine(visitor, OutboundText::kQuestionarySent, false);
    events_.CurChatChanged.Raise();
    events_.UpCommandQueued.Raise(queued);
}

void BusinessAgent::ActionSendCollectInfoTable() {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    auto command = std::make_unique<SendCollectInfoTable>(visitor->ID);
    command->SetServerUrl(visitor->ServerUrl);
    LMUpMessage* queued = command.get();
    PostToServer(visitor->ServerUrl, std::move(command));
    AddOwnLine(visitor, OutboundText::kInfoTableSent, false);
    events_.CurChatChanged.Raise();
    events_.UpCommandQueued.Raise(queued);
}

void BusinessAgent::ActionGetVisitorInfo(const std::string& visitorId,
                                         const std::string& serverUrl) {
    // Asked only while some visitor is current, whichever visitor it names.
    if (!curVisitor_) return;
    // The visitor named may differ from the current one. The command goes to the server the caller
    // gives.
    OutboundScope scope(*this);
    auto command = std::make_unique<GetVisitorInfo>(visitorId);
    command->SetServerUrl(serverUrl);
    LMUpMessage* queued = command.get();
    PostToServer(serverUrl, std::move(command));
    // A failed post is answered only when the action is done: the command still lives.
    events_.UpCommandQueued.Raise(queued);
}

#undef VELQUIN_POST_TO

// --- session-wide, operator and SMS actions ---

void BusinessAgent::ActionSetStatus(int32_t status, bool ask) {
    // Opens its own scope because it may run later, from the dialog's answer, after this call has
    // returned.
    auto send = [this, status] {
        OutboundScope scope(*this);
        LMUpMessage* last =
            PostToEvery([status] { return std::make_unique<SetStatus>(status); }, false);
        // One event for the whole round, naming only the last channel's command.
        if (last) events_.UpCommandQueued.Raise(last);
    };
    const Operator& me = *ownOperator_;
    // Asks only when this operator is leaving online status, asking is wanted, and no other
    // operator is online.
    if (status != Operator::kStatusOnline && me.Status == Operator::kStatusOnline && ask) {
        const bool othersOnline =
            std::any_of(Operators.begin(), Operators.end(), [&](const auto& e) {
                // Null entries and this operator's own entry are skipped.
                return e.second && e.second.get() != &me &&
                       e.second->Status == Operator::kStatusOnline;
            });
        if (!othersOnline) {
            // The answer comes later; the session object outlives every box it shows.
            Platform::GetDialogs().Ask(OutboundText::kAloneOnlineQuestion, "提示",
                                       Platform::Box::kOkCancel | Platform::Box::kIconQuestion,
                                       [this, send](int button) {
                                           if (button == Platform::Box::kIdOk) send();
                                       });
            // Without OK, nothing is sent.
            return;
        }
    }
    send();
}

// Posts a logout to every distinct channel, raising an event for each.
void BusinessAgent::ActionLogout() {
    OutboundScope scope(*this);
    PostToEvery([] { return std::make_unique<Logout>(); }, true);
    // The quit goes on at once: a download still reading its file ends by itself.
    StopFileDownloads(false);
}

// Logs out on every channel and waits for their sending threads. It returns true if all of them
// ended within limit, and false once limit has passed with one still sending. It posts straight to
// the channels, bypassing the scope and failed-post handling.
bool BusinessAgent::LogoutForExit(std::chrono::milliseconds limit) {
    const std::vector<AgentChannel*> channels = DistinctChannels();
    for (AgentChannel* channel : channels) {
        if (channel->GetSessionId().empty()) continue;  // never logged in
        auto command = std::make_unique<Logout>();
        command->SetServerUrl(channel->GetBaseUrl());
        // Posted before Stop, so it is queued ahead of the stop and still goes out.
        channel->PostCommand(std::move(command));
    }
    // Each sending thread ends after the logout posted before its stop; the poll ends now.
    for (AgentChannel* channel : channels) channel->Stop();
    StopFileDownloads();
    // The check comes before the deadline test, so even a zero limit looks once. With a 500 ms
    // limit, there are about 50 checks 10 ms apart.
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (std::all_of(channels.begin(), channels.end(),
                        [](const AgentChannel* channel) { return channel->SendingEnded(); }))
            return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

template <class Command>
LMUpMessage* Queued(std::unique_ptr<Command>& command) {
    // The same as get(): the pointer is taken before ownership moves into the post.
    return command.get();
}

}  // namespace

// Sent only to the main channel.
void BusinessAgent::ActionChangePassword(const std::string& oldPassword,
                                         const std::string& newPassword) {
    OutboundScope scope(*this);
    auto command = std::make_unique<ChangePassword>(oldPassword, newPassword);
    LMUpMessage* queued = Queued(command);
    PostToMain(std::move(command));
    events_.UpCommandQueued.Raise(queued);
}

void BusinessAgent::ActionGetRandomID() {
    OutboundScope scope(*this);
    PostToEvery([] { return std::make_unique<GetRandomID>(); }, true);
}

// After the test commands, flushes one queued item, following InternalSendAllMsg's order.
void BusinessAgent::ActionConnectivityTest() {
    OutboundScope scope(*this);
    PostToEvery([] { return std::make_unique<ConnectivityTest>(); }, true);
    InternalSendAllMsg();
}

// Raises no event.
void BusinessAgent::ActionFreshChaterCount() {
    OutboundScope scope(*this);
    PostToEvery([] { return std::make_unique<FreshChaterCount>(); }, false);
}

void BusinessAgent::ActionVisitorInfoUrl() {
    OutboundScope scope(*this);
    PostToMain(std::make_unique<VisitorInfoUrl>());
}

// Sets every chat of the operator to the given state. An unknown operator ID changes nothing.
void BusinessAgent::MarkOperatorChats(const std::string& operatorId, int32_t state) {
    Operator* op = FindOperator(operatorId);
    if (!op) return;
    std::shared_ptr<Operator> keep = op->shared_from_this();
    // Collected first: a state listener may change the operator's chats.
    std::vector<std::string> visitorIds;
    for (const ChattingActivity* chat : op->Chats)
        if (chat) visitorIds.push_back(chat->GetChaterID());
    // Each visitor is looked up again at its turn, since an earlier state change may have removed
    // it.
    for (const std::string& id : visitorIds) SetVisitorState(FindVisitor(id), state);
}

// nullopt when there is no current chat, and an empty string when the chat has no operator.
// Callers stop only on nullopt.
std::optional<std::string> BusinessAgent::CurrentChatOperatorId() const {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return std::nullopt;
    Operator* op = visitor->CurChat->GetOp();
    return op ? op->OperatorID : std::string();
}

void BusinessAgent::ActionMonitorOperator() {
    const auto operatorId = CurrentChatOperatorId();
    if (!operatorId) return;
    OutboundScope scope(*this);
    // The reference capture is used only inside PostToEvery, while operatorId is still in scope.
    PostToEvery([&] { return std::make_unique<MonitorOperator>(*operatorId, true); }, true);
    MarkOperatorChats(*operatorId, 12);
}

void BusinessAgent::ActionUnMonitorOperator() {
    const auto operatorId = CurrentChatOperatorId();
    if (!operatorId) return;
    OutboundScope scope(*this);
    PostToEvery([&] { return std::make_unique<MonitorOperator>(*operatorId, false); }, true);
    MarkOperatorChats(*operatorId, 13);
}

void BusinessAgent::ActionCloseOperator() {
    const auto found = CurrentChatOperatorId();
    if (!found) return;
    OutboundScope scope(*this);
    const std::string& operatorId = *found;
    // Unlike the other operator actions, this one goes only to the main channel.
    auto command = std::make_unique<CloseOperator>(operatorId);
    LMUpMessage* queued = Queued(command);
    PostToMain(std::move(command));
    events_.UpCommandQueued.Raise(queued);
    MarkOperatorChats(operatorId, 15);
}

// Posts to every channel but marks no chats, since the operator ID need not belong to the current
// chat.
void BusinessAgent::ActionCloseOperatorByID(const std::string& operatorId) {
    OutboundScope scope(*this);
    PostToEvery([&] { return std::make_unique<CloseOperator>(operatorId); }, true);
}

void BusinessAgent::ActionSendMsgToOperator(const std::string& operatorId, const std::string& text,
                                            const std::string& displayText) {
    OutboundScope scope(*this);
    // Queued, flushed, then announced, the same order as chat lines.
    auto command = std::make_unique<SendMsgToOperator>(operatorId, text);
    LMUpMessage* queued = command.get();
    SendMsgToOperatorList.push_back(std::move(command));
    InternalSendAllMsg();
    events_.UpCommandQueued.Raise(queued);
    // An empty or unknown ID leaves the log item without a recipient.
    Operator* to = operatorId.empty() ? nullptr : FindOperator(operatorId);
    OperatorChattingActivity::OperatorChattingItem item;
    item.Kind = 0;
    item.From = ownOperator_;
    if (to) item.To = to->weak_from_this();
    // The server's convention: ms since 1970, shown at UTC+8.
    item.Time = clock_->NowMs();
    // Unlike chat lines, an empty displayText is stored as it is, with no fallback to text.
    item.Text = displayText;
    OperatorChat->Items.push_back(std::move(item));
    events_.OperatorChatChanged.Raise();
}

// Shared path of the four uploads: the main channel, then one event.
void BusinessAgent::PostUpload(std::unique_ptr<LMUpMessage> command) {
    OutboundScope scope(*this);
    LMUpMessage* queued = command.get();
    PostToMain(std::move(command));
    events_.UpCommandQueued.Raise(queued);
}

void BusinessAgent::ActionUploadFAQ(const std::string& text) {
    PostUpload(std::make_unique<UploadFAQ>(text));
}

void BusinessAgent::ActionUploadPersonFAQ(const std::string& text) {
    PostUpload(std::make_unique<UploadPersonFAQ>(text));
}

void BusinessAgent::ActionUploadCannedUrl(const std::string& text) {
    PostUpload(std::make_unique<UploadCannedUrl>(text));
}

void BusinessAgent::ActionUploadFavor(const std::string& text) {
    PostUpload(std::make_unique<UploadFavor>(text));
}

void BusinessAgent::ActionDelFreUFile(const std::string& text) {
    OutboundScope scope(*this);
    auto command = std::make_unique<DelFreUFile>();
    // The text is URL-encoded as UTF-8 before sending. No event is raised.
    command->SetText(UrlEncodeUtf8(text));
    PostToMain(std::move(command));
}

void BusinessAgent::ActionGetFaqFile(const std::string& timeStamp, int32_t libraryType) {
    OutboundScope scope(*this);
    PostToMain(std::make_unique<GetFaqFile>(timeStamp, libraryType));
}

void BusinessAgent::ActionGetFAQLoreXML(const std::string& question) {
    OutboundScope scope(*this);
    // Carries this operator's ID and name, the main session's ID and the company ID along with the
    // question.
    PostToMain(std::make_unique<GetFAQLoreXML>(ownOperator_->OperatorID, GetMainSessionId(),
                                               ownOperator_->Name, question, companyId_));
}

void BusinessAgent::SendSms(const std::string& phone, const std::string& html, int32_t type,
                            bool fromCurrent) {
    OutboundScope scope(*this);
    // The SMS carries only the HTML's inner text, while the chat log below keeps the sanitized
    // HTML.
    const std::string text = ParseHtml(html).innerText;
    auto command = std::make_unique<SendSmsMsg>(phone, text, type);
    LMUpMessage* queued = command.get();
    SendSmsMsgList.push_back(std::move(command));
    InternalSendAllMsg();
    // A send to an arbitrary number stops here: no event and no log line.
    if (!fromCurrent) return;
    events_.UpCommandQueued.Raise(queued);
    // Looked up again: a listener may have closed the conversation.
    PhoneVisitor* visitor = FindPhoneVisitor(phone);
    if (visitor && visitor->CurActivity)
        visitor->CurActivity->Items.emplace_back(clock_->NowMs(), SanitizeChatHtml(html), 0);
    // Raised even when the conversation has gone.
    events_.CurPhoneChatChanged.Raise();
}

void BusinessAgent::ActionSendSmsMsg(const std::string& html, int32_t type) {
    PhoneVisitor* visitor = curPhoneVisitor_;
    // Sends only when the current phone visitor has an open conversation.
    if (!visitor || !visitor->CurActivity) return;
    SendSms(visitor->PhoneNumber, html, type, true);
}

void BusinessAgent::ActionSendSmsMsgToPhone(const std::string& phone, const std::string& html,
                                            int32_t type) {
    SendSms(phone, html, type, false);
}

// Needs only a current phone visitor, and posts to the main channel.
void BusinessAgent::ActionClosePhoneVisitorChat() {
    PhoneVisitor* visitor = curPhoneVisitor_;
    if (!visitor) return;
    OutboundScope scope(*this);
    PostToMain(std::make_unique<ClosePhoneVisitorChat>(visitor->PhoneNumber));
}

// --- blocking and chatting-visitor queries ---

void BusinessAgent::PreventVisitor(const std::string& visitorId) {
    // The list changes under its lock; the state (and its listeners, which may read the
    // list) after the lock is released.
    if (!VIDPrevent::GetInstance().AddUnique(visitorId)) return;
    // Adding an ID already on the list changes nothing, so a second block does not overwrite the
    // saved previous state.
    SetVisitorState(FindVisitor(visitorId), 16);
}

void BusinessAgent::UnPreventVisitor(const std::string& visitorId) {
    // An ID that was not listed changes nothing. Otherwise the visitor returns to its state from
    // before the block.
    if (VIDPrevent::GetInstance().Remove(visitorId) == 0) return;
    if (Visitor* visitor = FindVisitor(visitorId)) SetVisitorState(visitor, visitor->PrevState);
}

void BusinessAgent::UnPreventIP(const std::string& ip) {
    if (IPPrevent::GetInstance().Remove(ip) == 0) return;
    // The IDs are collected first because state listeners may change Visitors during the loop.
    // Each ID is then looked up again before its state is restored.
    ModelOperation operation(*this);
    std::vector<std::string> ids;
    for (const auto& [id, visitor] : Visitors)
        if (visitor->IP == ip) ids.push_back(id);
    for (const std::string& id : ids)
        if (Visitor* visitor = FindVisitor(id)) SetVisitorState(visitor, visitor->PrevState);
}

// Keeps two indexes by visitor ID, holding weak references only. chatting_ holds visitors chatting
// with this operator, and offline_ holds offline visitors that still have an index_.
void BusinessAgent::TrackChatting(Visitor& visitor) {
    if (VisitorStates::IsChattingWithMe(visitor.State))
        chatting_.insert_or_assign(visitor.ID, visitor.weak_from_this());
    else
        chatting_.erase(visitor.ID);
    // An offline visitor without an index_ is not kept in offline_.
    if (visitor.State == VisitorStates::kOffline && visitor.index_) {
        offline_.insert_or_assign(visitor.ID, visitor.weak_from_this());
    } else if (auto it = offline_.find(visitor.ID);
               it != offline_.end() && it->second.lock().get() == &visitor) {
        offline_.erase(it);
    }
}

// chatting_ may hold stale entries, so each one is checked live rather than counting the map's
// size.
int BusinessAgent::GetChattingVisitorCount() const {
    int count = 0;
    for (const auto& [id, weak] : chatting_) {
        // A visitor taken out of the model (freed, or not yet) no longer counts.
        std::shared_ptr<Visitor> visitor = weak.lock();
        if (visitor && visitor->index_ && VisitorStates::IsChattingWithMe(visitor->State)) ++count;
    }
    return count;
}

// n counts from 1 at the visitor with the largest UnansweredSince. For example, values 30, 10 and
// 20 sort to 10, 20, 30: n=1 gives 30, n=3 gives 10, and n=4 or n=0 gives nullptr.
Visitor* BusinessAgent::GetChattingVisitorAt(int n) const {
    std::vector<std::pair<int32_t, Visitor*>> chatting;
    chatting.reserve(chatting_.size());
    for (const auto& [id, weak] : chatting_) {
        std::shared_ptr<Visitor> visitor = weak.lock();
        if (!visitor || !visitor->index_ || !VisitorStates::IsChattingWithMe(visitor->State))
            continue;
        // The seconds are compared as 32-bit numbers; one that does not fit answers none.
        if (visitor->UnansweredSince < INT32_MIN || visitor->UnansweredSince > INT32_MAX)
            return nullptr;
        chatting.emplace_back(static_cast<int32_t>(visitor->UnansweredSince), visitor.get());
    }
    const int count = static_cast<int>(chatting.size());
    if (n < 1 || n > count) return nullptr;
    // The stable sort keeps chatting_'s order among equal values, so a given n names the same
    // visitor between calls while nothing changes.
    std::stable_sort(chatting.begin(), chatting.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return chatting[static_cast<size_t>(count - n)].second;
}

}  // namespace Kestrum::Velquin
