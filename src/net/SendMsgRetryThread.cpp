/*
 * Runs one of a channel's retry threads. ChannelCommandThread hands each command to Handle, which
 * looks up the command's code in a fixed route table, sends it with the HTTP layer's retrying
 * Get_MSG or Post_MSG using that route's time-outs, and answers it through PostResult. Chat lines
 * (304) and pushes (306) read the channel's shared message ID before sending and store the
 * server's answer back as the next ID. SMS lines keep the answer as their own ID, and the file
 * command (347) asks for its own ID first. Codes without a route are freed without a request or an
 * answer.
 */
#include "net/SendMsgRetryThread.h"

#include <map>
#include <utility>

#include "net/ChannelState.h"
#include "net/HttpText.h"
#include "net/ProxySettings.h"
#include "platform/Tick.h"
#include "protocol/up/GetRandomID.h"
#include "protocol/up/LMUpMessage.h"
#include "protocol/up/SendMsg.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

// These codes get their own handler in Handle; every other routed code goes through Common.
constexpr int32_t kSendMsg = 304;
constexpr int32_t kPush = 306;
constexpr int32_t kSendFreUFile = 347;
constexpr int32_t kSendSmsMsg = 3001;

// Any value other than A or B names thread C, so ThreadName and RoleOf always agree for the same
// Id.
const char* ThreadName(SendMsgRetryThread::Id id) {
    switch (id) {
        case SendMsgRetryThread::Id::A:
            return "SendMsgRetryThread A";
        case SendMsgRetryThread::Id::B:
            return "SendMsgRetryThread B";
        default:
            return "SendMsgRetryThread C";
    }
}

ChannelRole RoleOf(SendMsgRetryThread::Id id) {
    switch (id) {
        case SendMsgRetryThread::Id::A:
            return ChannelRole::kRetryA;
        case SendMsgRetryThread::Id::B:
            return ChannelRole::kRetryB;
        default:
            return ChannelRole::kRetryC;
    }
}

}  // namespace

// The map is built once, on the first call. Each entry holds the thread, the GET flag, the first
// read time-out, its growth per failed try and the interval. Example: 304 goes to A by POST; with
// up to three tries the read time-outs are 10000, 15000 and 20000 ms, with interval 25000.
std::optional<SendMsgRetryThread::Route> SendMsgRetryThread::RouteOf(int32_t code) {
    using I = Id;
    static const std::map<int32_t, Route> routes = {
        {304, {I::A, false, 10000, 5000, 25000}},  {306, {I::A, false, 5000, 5000, 20000}},
        {3001, {I::A, false, 5000, 5000, 20000}},  {346, {I::B, false, 10000, 10000, 30000}},
        {347, {I::B, true, 5000, 5000, 20000}},    {348, {I::B, false, 10000, 10000, 30000}},
        {349, {I::B, false, 5000, 5000, 20000}},   {352, {I::B, false, 5000, 5000, 20000}},
        {353, {I::B, false, 5000, 5000, 20000}},   {406, {I::B, false, 10000, 10000, 30000}},
        {407, {I::B, false, 10000, 10000, 30000}}, {308, {I::C, true, 5000, 5000, 20000}},
        {311, {I::C, false, 10000, 10000, 30000}}, {312, {I::C, false, 5000, 5000, 20000}},
    };
    auto it = routes.find(code);
    if (it == routes.end()) return std::nullopt;
    return it->second;
}

// Assigns each pair by key, so a key repeated in the form keeps its last value.
Net::FormFields SendMsgRetryThread::FieldsOf(const LMUpMessage& command) {
    Net::FormFields fields;
    for (const auto& [key, value] : command.GetForm().fields) fields[key] = value;
    return fields;
}

// The last base argument is 0 where the sending thread passes 1; this thread starts unpaused, so
// after Start it takes commands at once.
SendMsgRetryThread::SendMsgRetryThread(Id id, std::shared_ptr<ChannelState> channel,
                                       std::shared_ptr<ChannelEnvironment> env)
    : ChannelCommandThread(ThreadName(id), RoleOf(id), std::move(channel), std::move(env), 0),
      id_(id) {
    Start();
}

// Shutdown runs in this destructor, while this class's overrides still exist; a virtual call from
// the base destructor would only reach the base's versions.
SendMsgRetryThread::~SendMsgRetryThread() {
    Shutdown();
    Log().Debug("SendMsgRetryThread::~SendMsgRetryThread()", "Destory");
}

// Tags and texts as the log has always written them (both spellings of the tag, the
// names of the old message calls); log readers search for them, so they stay unchanged.
void SendMsgRetryThread::LogHandlerException(const std::string& what) {
    Log().Log(Loger::kStamp, "SendMsgRetryThread::Execute ERROR", what);
    Log().Log(Loger::kStamp, "SendMsgRetryThread.Execute ERROR",
              "Sending the up cmd with an exception");
}

void SendMsgRetryThread::LogBeforeWait() {
    Log().Log(Loger::kStamp, "SendMsgRetryThread::Execute()", "before GetMessage");
}

void SendMsgRetryThread::LogAfterWait() {
    Log().Log(Loger::kStamp, "SendMsgRetryThread::Execute()", "end GetMessage");
}

std::string SendMsgRetryThread::BaseUrl() {
    return Channel().GetBaseUrl();
}

int32_t SendMsgRetryThread::Send(const LMUpMessage& command, const Route& route) {
    // The base URL and session ID are read from the channel on every send, so a relogin that
    // changes them takes effect on the next command.
    const std::string url = BaseUrl() + command.GetUrl();
    Request().SetSessionId(Channel().GetSessionId());
    if (route.get)
        return Request().Get_MSG(url, route.readTimeoutMs, route.incrementMs, route.intervalMs);
    // Returns the HTTP layer's result unchanged; the callers decide whether to pass it on raw or
    // as 1/0.
    return Request().Post_MSG(url, FieldsOf(command), route.readTimeoutMs, route.incrementMs,
                              route.intervalMs);
}

void SendMsgRetryThread::Handle(std::unique_ptr<LMUpMessage>& command) {
    const int32_t code = command->GetCode();
    const std::optional<Route> route = RouteOf(code);
    if (!route) {
        command.reset();  // not a retry code: freed without a request and without an answer
        return;
    }
    // The four codes with their own handler look their route up again inside, by their constant
    // code.
    switch (code) {
        case kSendMsg:
            Post_SENDMSG(command);
            break;
        case kPush:
            Post_PUSH(command);
            break;
        case kSendSmsMsg:
            Post_SENDSMSMSG(command);
            break;
        case kSendFreUFile:
            Get_SENDFREUFILE(command);
            break;
        default:
            Common(command, *route);
            break;
    }
}

// Sends once by the route and answers with the raw result, not mapped to 0/1.
void SendMsgRetryThread::Common(std::unique_ptr<LMUpMessage>& command, const Route& route) {
    const int32_t answer = Send(*command, route);
    PostResult(std::move(command), answer);
}

void SendMsgRetryThread::Post_SENDMSG(std::unique_ptr<LMUpMessage>& command) {
    // Copies for the last log line: the command belongs to the main window once answered.
    std::string visitorId;
    std::string text;
    if (auto* line = dynamic_cast<SendMsg*>(command.get())) {
        visitorId = line->GetVisitorID();
        text = line->GetText();
    }
    // Takes the stored ID, or, when the store holds "" or "0", a fresh one asked for on this
    // thread's own request object.
    command->SetRid(Channel().GetRid(&Request()));
    // The URL as sent, for the failure line: the command gets a fresh ID below.
    const std::string sentUrl = BaseUrl() + command->GetUrl();
    const int32_t answer = Send(*command, *RouteOf(kSendMsg));
    // The server's answer becomes the next line's ID. Example: answer 4711 stores "4711", which
    // the next line uses as it is; answer 0 stores "0".
    Channel().SetRid(std::to_string(answer));
    // After a failure the store holds "0", so this asks for a fresh ID for the command.
    command->SetRid(Channel().GetRid(&Request()));
    if (answer != 0) {
        Log().Log(Loger::kStamp, "SEND-MSG-RET-1: ", "return 1");
    } else {
        Log().Log(Loger::kStamp, "SEND-MSG-RET-FAIL-0: ", MaskSecrets(sentUrl));
    }
    // The main window gets 1 or 0, not the server's number.
    PostResult(std::move(command), answer != 0 ? 1 : 0);
    Log().Log(Loger::kStamp, "Post_SENDMSG", "visitor " + visitorId + " :" + text);
}

void SendMsgRetryThread::Post_PUSH(std::unique_ptr<LMUpMessage>& command) {
    // The same ID cycle as Post_SENDMSG, but with no fresh ID afterwards, so the command keeps the
    // ID it was sent with.
    command->SetRid(Channel().GetRid(&Request()));
    const int32_t answer = Send(*command, *RouteOf(kPush));
    Channel().SetRid(std::to_string(answer));
    PostResult(std::move(command), answer != 0 ? 1 : 0);
}

void SendMsgRetryThread::Post_SENDSMSMSG(std::unique_ptr<LMUpMessage>& command) {
    // The channel's message ID is neither read nor written: the answer is the line's own.
    const int32_t answer = Send(*command, *RouteOf(kSendSmsMsg));
    // The answer is kept as the command's own ID; "0" when the send failed.
    command->SetRid(std::to_string(answer));
    PostResult(std::move(command), answer != 0 ? 1 : 0);
}

void SendMsgRetryThread::Get_SENDFREUFILE(std::unique_ptr<LMUpMessage>& command) {
    {
        // A fresh message ID for the file, asked for on the thread's own request object.
        GetRandomID idRequest;
        const std::string url =
            BaseUrl() + idRequest.GetUrl() + "&tm=" + Net::TickToStr(Platform::GetTickCount());
        const Net::ProxySettings proxy = Net::CurrentProxySettings();
        Request().SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
        Request().SetSessionId(Channel().GetSessionId());
        std::string body;
        // A failed GET or a "0" body leaves the command's ID as it was; the command is sent either
        // way.
        if (Request().Get(url, body) && body != "0") command->SetRid(body);
    }
    const int32_t answer = Send(*command, *RouteOf(kSendFreUFile));
    // Answered with the raw result, like the routed codes in Common.
    PostResult(std::move(command), answer);
}

}  // namespace Kestrum::Velquin
