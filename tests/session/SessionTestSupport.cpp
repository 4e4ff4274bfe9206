/*
 * Provides the session tests' scaffolding: a fake channel, an event recorder, a sink for scripted
 * batches and a fixture. The fake channel queues posted commands and answers them back into the
 * agent as responses. The recorder binds to the session's events and logs each firing as a name
 * followed by its described arguments. The sink feeds a scripted down batch through the real
 * walker into the agent's message handler. The fixture builds each agent with a memory secret
 * store, a temporary program folder, a fake clock and a main fake channel. Its helpers add
 * visitors, chats and operators through the agent's own methods.
 */
#include "session/SessionTestSupport.h"

#include <string_view>
#include <type_traits>

#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "protocol/down/DownBatchSink.h"
#include "protocol/down/DownBatchWalker.h"
#include "protocol/up/LMUpResponse.h"

namespace Kestrum::Test {

using namespace Kestrum::Velquin;

// Refuses when accepts is false or the command is null, so the agent sees a failed post; accepted
// commands wait in posted until answered.
bool FakeChannel::PostCommand(std::unique_ptr<LMUpMessage> command) {
    if (!accepts || !command) return false;
    posted.push_back(std::move(command));
    return true;
}

// Type codes of the unanswered commands, oldest first.
std::vector<int32_t> FakeChannel::PostedCodes() const {
    std::vector<int32_t> codes;
    for (const auto& command : posted) codes.push_back(command->GetCode());
    return codes;
}

// posted is emptied before any answer is handled, so a command posted while handling a response
// waits for the next round instead of being answered now.
void FakeChannel::AnswerAll(BusinessAgent& agent, int32_t result) {
    auto commands = std::move(posted);
    posted.clear();
    for (auto& command : commands)
        agent.LMUpResponseHander(std::make_unique<LMUpResponse>(std::move(command), result));
}

// Answers only the oldest command and removes it first, so a command posted by the handler queues
// behind the rest; returns false when none waits.
bool FakeChannel::AnswerNext(BusinessAgent& agent, int32_t result) {
    if (posted.empty()) return false;
    std::unique_ptr<LMUpMessage> command = std::move(posted.front());
    posted.erase(posted.begin());
    agent.LMUpResponseHander(std::make_unique<LMUpResponse>(std::move(command), result));
    return true;
}

// The agent owns the channel, and the pointer is cast back to the fake type so tests can reach its
// counters. baseUrl is mapped to the channel, and main also makes it the main controller.
FakeChannel* AddFakeChannel(BusinessAgent& agent, const std::string& baseUrl, bool main) {
    auto* channel =
        static_cast<FakeChannel*>(agent.AddChannel(std::make_unique<FakeChannel>(baseUrl)));
    agent.SetController(baseUrl, channel);
    if (main) agent.SetMainController(channel);
    return channel;
}

namespace {

// Describe turns an event argument into text: visitors by ID, operators as op:ID, phone visitors
// as ph:number, strings quoted, lists bracketed, null as "null".
std::string Describe(const Visitor* v) {
    return v ? v->ID : "null";
}
// Forwards to the const overload, so a Visitor* is not caught by the generic template and printed
// as obj.
std::string Describe(Visitor* v) {
    return Describe(static_cast<const Visitor*>(v));
}
std::string Describe(Operator* op) {
    return op ? "op:" + op->OperatorID : "null";
}
std::string Describe(PhoneVisitor* p) {
    return p ? "ph:" + p->PhoneNumber : "null";
}
std::string Describe(const std::string& text) {
    return "\"" + text + "\"";
}
std::string Describe(bool value) {
    return value ? "true" : "false";
}
std::string Describe(const std::vector<std::string>& list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + list[i];
    return out + "]";
}
// Fallback for other types: a pointer shows only whether it is set (obj or null), and anything
// else goes through std::to_string, which must accept it.
template <class T>
std::string Describe(T value) {
    if constexpr (std::is_pointer_v<T>)
        return value ? "obj" : "null";
    else
        return std::to_string(value);
}

// Produces name(a, b, ...) with each argument described; with no arguments it yields name().
template <class... Args>
std::string Join(const char* name, const Args&... args) {
    std::string out = name;
    out += "(";
    bool first = true;
    ((out += (first ? "" : ", ") + Describe(args), first = false), ...);
    return out + ")";
}

}  // namespace

// Binds only events whose name passes the filter; each firing appends the described call, then
// runs the action set for that name, if any.
template <class... Args>
void EventRecorder::Record(Util::Event<Args...>& event, const char* name) {
    if (!Wanted(name)) return;
    binding_.Bind(event, [this, name](Args... args) {
        calls.push_back(Join(name, args...));
        if (auto it = actions_.find(name); it != actions_.end() && it->second) {
            // Calling a copy keeps the callable alive if it reassigns its own entry in actions_
            // while running.
            auto action = it->second;  // the action may replace itself
            action();
        }
    });
}

// One Record call per session event, each under its own name, so every recorded call reads as
// Name(arguments); only limits which events get bound.
EventRecorder::EventRecorder(SessionEvents& e, std::set<std::string> only)
    : only_(std::move(only)) {
    Record(e.ConnectionChanged, "ConnectionChanged");
    Record(e.ReLoginTimes, "ReLoginTimes");
    Record(e.ForceClose, "ForceClose");
    Record(e.ForceQuit, "ForceQuit");
    Record(e.Info, "Info");
    Record(e.VisitorDestroyed, "VisitorDestroyed");
    Record(e.AutoRemoveOfflineVisitor, "AutoRemoveOfflineVisitor");
    Record(e.VisitorStateChanged, "VisitorStateChanged");
    Record(e.VisitorVisitingWeb, "VisitorVisitingWeb");
    Record(e.VisitorChattingWithMe, "VisitorChattingWithMe");
    Record(e.VisitorChattingWithOthers, "VisitorChattingWithOthers");
    Record(e.VisitorOffline, "VisitorOffline");
    Record(e.VisitorWaitForChatting, "VisitorWaitForChatting");
    Record(e.VisitorPropertyChanged, "VisitorPropertyChanged");
    Record(e.VisitorSendMsgToMe, "VisitorSendMsgToMe");
    Record(e.VisitorTracingInfo, "VisitorTracingInfo");
    Record(e.QueryFlag, "QueryFlag");
    Record(e.ShowNormalVisitorInfoPage, "ShowNormalVisitorInfoPage");
    Record(e.OperatorTransferChatToMe, "OperatorTransferChatToMe");
    Record(e.MyTransferRefused, "MyTransferRefused");
    Record(e.MyInviteRefused, "MyInviteRefused");
    Record(e.DelBalloonMsg, "DelBalloonMsg");
    Record(e.EndCoBrowser, "EndCoBrowser");
    Record(e.HelpBrowseChanged, "HelpBrowseChanged");
    Record(e.RemoteForOperator, "RemoteForOperator");
    Record(e.TrustfulVisitorChanged, "TrustfulVisitorChanged");
    Record(e.TrustfulVisitorInfoUrl, "TrustfulVisitorInfoUrl");
    Record(e.ClientInfo, "ClientInfo");
    Record(e.CurVisitorChanged, "CurVisitorChanged");
    Record(e.CurVisitorStateChanged, "CurVisitorStateChanged");
    Record(e.CurChatChanged, "CurChatChanged");
    Record(e.CurTracingListChanged, "CurTracingListChanged");
    Record(e.ViewInstantTyping, "ViewInstantTyping");
    Record(e.PersonInformation, "PersonInformation");
    Record(e.ChaterIsTyping, "ChaterIsTyping");
    Record(e.InstantTyping, "InstantTyping");
    Record(e.WaitForEvalueComing, "WaitForEvalueComing");
    Record(e.MonitoringOperator, "MonitoringOperator");
    Record(e.UnMonitoringOperator, "UnMonitoringOperator");
    Record(e.OPMClosedOperator, "OPMClosedOperator");
    Record(e.OperatorStatusGroup, "OperatorStatusGroup");
    Record(e.OperatorStatusChanged, "OperatorStatusChanged");
    Record(e.MyStatusChanged, "MyStatusChanged");
    Record(e.OperatorOnline, "OperatorOnline");
    Record(e.OperatorOffline, "OperatorOffline");
    Record(e.RemoveOp, "RemoveOp");
    Record(e.OperatorSkillChange, "OperatorSkillChange");
    Record(e.GroupDeleted, "GroupDeleted");
    Record(e.UpdateSkillIDList, "UpdateSkillIDList");
    Record(e.GroupInfoChanged, "GroupInfoChanged");
    Record(e.OperatorChatChanged, "OperatorChatChanged");
    Record(e.OperatorSendMsgToMe, "OperatorSendMsgToMe");
    Record(e.CurPhoneChatChanged, "CurPhoneChatChanged");
    Record(e.SmsChatMsg, "SmsChatMsg");
    Record(e.SmsChatClosed, "SmsChatClosed");
    Record(e.UnReplyLeavewords, "UnReplyLeavewords");
    Record(e.OpNotify, "OpNotify");
    Record(e.MessageCenterCount, "MessageCenterCount");
    Record(e.WhiteUrlList, "WhiteUrlList");
    Record(e.Advertisement, "Advertisement");
    Record(e.FlowCapacityInfo, "FlowCapacityInfo");
    Record(e.ForBiddenWords, "ForBiddenWords");
    Record(e.ConfigMsg, "ConfigMsg");
    Record(e.AccountTypeInfo, "AccountTypeInfo");
    Record(e.FunctionControl, "FunctionControl");
    Record(e.DownMessageArrived, "DownMessageArrived");
    Record(e.FAQChanged, "FAQChanged");
    Record(e.FUFChanged, "FUFChanged");
    Record(e.PersonFAQChanged, "PersonFAQChanged");
    Record(e.FavorChanged, "FavorChanged");
    Record(e.CannedUrlChanged, "CannedUrlChanged");
    Record(e.FAQLoreArrived, "FAQLoreArrived");
    Record(e.UploadFreUFileDone, "UploadFreUFileDone");
    Record(e.DelFreUFileDone, "DelFreUFileDone");
    Record(e.FileSendResult, "FileSendResult");
    Record(e.UploadFAQDone, "UploadFAQDone");
    Record(e.UploadPersonFAQDone, "UploadPersonFAQDone");
    Record(e.UploadCannedUrlDone, "UploadCannedUrlDone");
    Record(e.UploadFavorDone, "UploadFavorDone");
    Record(e.UpCommandQueued, "UpCommandQueued");
    Record(e.UpResponseHandled, "UpResponseHandled");
    Record(e.ChangePasswordDone, "ChangePasswordDone");
}

// Matches on the text before the first '(', the event name; an empty set keeps every call.
std::vector<std::string> EventRecorder::Only(const std::set<std::string>& names) const {
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (names.empty() || names.count(call.substr(0, call.find('('))) != 0) out.push_back(call);
    return out;
}

// Hands ownership of the recording dialogs to Platform and keeps a plain pointer for tests to
// inspect.
ScopedRecordingDialogs::ScopedRecordingDialogs() {
    auto dialogs = std::make_unique<Platform::RecordingDialogs>();
    dialogs_ = dialogs.get();
    Platform::SetDialogs(std::move(dialogs));
}

// Clears the installed dialogs when the scope ends, so nothing afterwards reaches them.
ScopedRecordingDialogs::~ScopedRecordingDialogs() {
    Platform::SetDialogs(nullptr);
}

namespace {

// Hands each message to the session as the walk delivers it, like the main window does.
class DispatchingSink : public DownBatchSink {
public:
    // Passes each delivered message on to the agent's LMDownMessageHandler.
    DispatchingSink(BusinessAgent& agent, std::string baseUrl)
        : agent_(agent), baseUrl_(std::move(baseUrl)) {}
    // The time, wait and per-element hooks do nothing; only delivery matters to the tests.
    void SetLastMsgTime(int64_t) override {}
    void RecoverLastMsgTime(const std::string&) override {}
    void WaitForMainWindow() override {}
    std::string GetBaseUrl() override { return baseUrl_; }
    void SendSkills(std::unique_ptr<LMDownMessage> message) override {
        Deliver(std::move(message));
    }
    void Send(std::unique_ptr<LMDownMessage> message) override { Deliver(std::move(message)); }
    void Post(std::unique_ptr<LMDownMessage> message) override { Deliver(std::move(message)); }
    void AfterElement(int32_t, size_t) override {}

    // Type codes in delivery order, read by FeedBatch after the walk.
    std::vector<int32_t> codes;

private:
    // The code is read before the message is moved into the handler; a null message is skipped and
    // not recorded.
    void Deliver(std::unique_ptr<LMDownMessage> message) {
        if (!message) return;
        codes.push_back(message->GetTp());
        agent_.LMDownMessageHandler(std::move(message));
    }
    BusinessAgent& agent_;
    std::string baseUrl_;
};

}  // namespace

// Walks the batch with a sink that reports serverUrl as its base URL, and returns the codes of all
// messages delivered during the walk.
std::vector<int32_t> FeedBatch(BusinessAgent& agent, std::string xml,
                               const std::string& serverUrl) {
    DispatchingSink sink(agent, serverUrl);
    DownBatchWalker::Walk(xml, sink);
    return sink.codes;
}

// The memory secret store is installed first, and the agent receives the shared fake clock before
// its main channel is added.
void SessionFixture::SetUp() {
    Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
    // The model reads no settings: none are loaded (writing them back is slow).
    folder = std::make_unique<TempProgramFolder>();
    clock = std::make_shared<FakeClock>();
    agent = std::make_unique<BusinessAgent>();
    agent->SetClock(clock);
    channel = AddFakeChannel(*agent, kServer, true);
}

// The agent is destroyed before the program folder.
void SessionFixture::TearDown() {
    agent.reset();
    folder.reset();
}

// State -1 leaves the state alone; any other is set through the agent, and the grid update cache
// is then cleared. A blank ID yields null, returned as is.
Visitor* SessionFixture::MakeVisitor(const std::string& id, int32_t state) {
    Visitor* visitor = agent->AddVisitor(id);
    if (visitor && state != -1) {
        agent->SetVisitorState(visitor, state);
        agent->GridUpdateCache.Clear();
    }
    if (visitor) visitor->ServerUrl = kServer;
    return visitor;
}

// The chat starts at the fake clock's current time and is owned by the agent; the visitor only
// points to it as CurChat.
ChattingActivity* SessionFixture::OpenChat(Visitor& visitor, Operator* op) {
    auto* chat = agent->AddActivity(
        std::make_unique<ChattingActivity>(clock->now, &visitor, op, false, true, clock));
    visitor.CurChat = chat;
    return chat;
}

// The agent shares ownership, so the returned pointer stays valid while the agent keeps the
// operator.
Operator* SessionFixture::MakeOperator(const std::string& id, int32_t status) {
    auto op = std::make_shared<Operator>(id);
    op->Status = status;
    agent->AddOperator(op);
    return op.get();
}

// Rewrites the agent's own operator in place: login ID prefixed with "typed-", permissions reset
// with take-chats added on request, status online. It is then re-added under the new ID, which
// needs it to be owned by a shared_ptr for shared_from_this.
Operator* SessionFixture::LogIn(const std::string& id, bool mayTakeChats, bool admin) {
    Operator* me = agent->GetOwnOperator();
    me->LoginID = "typed-" + id;
    me->OperatorID = id;
    me->Role = admin ? Operator::kRoleAdministrator : Operator::kRoleOperator;
    me->Permissions = PermissionFlags();
    if (mayTakeChats) me->Permissions.Set(Operator::kTakeChatsFlag);
    me->Status = Operator::kStatusOnline;
    agent->AddOperator(me->shared_from_this());
    return me;
}

}  // namespace Kestrum::Test
