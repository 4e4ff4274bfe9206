/*
 * Runs the sending thread of a channel. ChannelCommandThread hands each command to Handle, which
 * picks a path by the command's code. Codes known to SendMsgRetryThread::RouteOf go to the retry
 * thread returned by the controller's lookup. A few codes are freed without being sent. Most
 * others are sent here as one GET or form POST built from the channel's base URL, session ID and
 * the current proxy, and answered with PostResult. File pushes (331) run on FilePusher objects
 * with their own threads, kept in a mutex-guarded list, which answer through OnFilePushed.
 */
#include "net/SendingLiveMessageAgent.h"

#include <utility>

#include "config/EvalueConfig.h"
#include "net/ChannelState.h"
#include "net/FilePusher.h"
#include "net/HttpText.h"
#include "net/ProxySettings.h"
#include "net/SendMsgRetryThread.h"
#include "platform/AsciiText.h"
#include "platform/DebugOutput.h"
#include "platform/Payload.h"
#include "platform/Tick.h"
#include "protocol/down/GetFAQLoreXML.h"
#include "protocol/up/GetRandomID.h"
#include "protocol/up/LMUpMessage.h"
#include "protocol/up/SendMsg.h"
#include "protocol/up/SendNetSpeed.h"
#include "protocol/up/StartupCB.h"
#include "protocol/up/UpQuery.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

// The numeric answer rule: a reply that is not a number counts as 0, and its conversion
// error is logged under the operation's tag.
int64_t NumericAnswer(const std::string& body, const char* tag) {
    // Only the first 256 characters of a bad reply are logged, and masked. Example: a body of
    // "abc" logs a warning and yields 0, the same as a failed request.
    int64_t value = 0;
    if (Net::ParseNumericAnswer(body, value)) return value;
    Log().Warn(tag, "'" + MaskSecrets(body.substr(0, 256)) + "' is not a valid integer value");
    return 0;
}

// The tick count as text, appended as "&tm=" to request URLs.
std::string Now() {
    return Net::TickToStr(Platform::GetTickCount());
}

// The log tag of a forward, by code; none for the codes forwarded silently.
const char* ForwardTag(int32_t code) {
    // Codes 304, 346, 347, 349, 352 and 353 get null, so Forward writes no line for them; Handle
    // logs 304 itself.
    switch (code) {
        case 306:
            return "OnCmdPush";
        case 308:
            return "OnCmdPickVisitor";
        case 311:
            return "OnCmdTransferChat";
        case 312:
            return "OnCmdAcceptTransfer";
        case 348:
        case 406:
            return "OnCmdUploadFAQ";
        case 407:
            return "OnCmdUploadCannedUrl";
        case 3001:
            return "OnCmdSendMsg";
        default:
            return nullptr;
    }
}

}  // namespace

// The base gets 1 where the retry threads pass 0, so the thread starts paused. Start runs it, but
// it takes no command until the controller's Activate lifts that pause.
SendingLiveMessageAgent::SendingLiveMessageAgent(std::shared_ptr<ChannelState> state,
                                                 std::shared_ptr<ChannelEnvironment> env,
                                                 RetryThreadLookup retryThread)
    : ChannelCommandThread("SendingLiveMessageAgent", ChannelRole::kSending, std::move(state),
                           std::move(env), 1),
      retryThread_(std::move(retryThread)) {
    Log().Debug("SendingLiveMessageAgent()", "begin");
    Start();
    Log().Debug("SendingLiveMessageAgent()", "end");
}

// Shutdown ends the command loop first, so no new pusher can be started. ReapPushers(true) then
// aborts and joins the rest. Their done closures call OnFilePushed on this object, so they must be
// gone before it is.
SendingLiveMessageAgent::~SendingLiveMessageAgent() {
    Log().Debug("~SendingLiveMessageAgent()", "Destory");
    Shutdown();
    ReapPushers(true);
    Log().Debug("~SendingLiveMessageAgent()", "end");
}

void SendingLiveMessageAgent::Activate() {
    Log().Debug("SendingLiveMessageAgent::Activate()", "begin");
    ChannelCommandThread::Activate();
    Log().Debug("SendingLiveMessageAgent::Activate()", "end");
}

void SendingLiveMessageAgent::Deactivate() {
    Log().Debug("SendingLiveMessageAgent::Deactivate", "begin");
    ChannelCommandThread::Deactivate();
    Log().Debug("SendingLiveMessageAgent::Deactivate", "end");
}

// Tags and texts as the log has always written them (both spellings of the tag, the
// names of the old message calls); log readers search for them, so they stay unchanged.
void SendingLiveMessageAgent::LogHandlerException(const std::string& what) {
    Log().Log(Loger::kStamp, "SendingLiveMessageAgent::Execute", what);
    Log().Log(Loger::kStamp, "SendingLiveMessageAgent.Execute",
              "Sending the up cmd with an exception");
}

void SendingLiveMessageAgent::LogAfterWait() {
    Log().Log(Loger::kStamp, "SendingLiveMessageAgent::Execute", "Just GetMessage");
}

void SendingLiveMessageAgent::LogQuit() {
    Log().Log(Loger::kStamp, "SendingLiveMessageAgent::Execute", "WM_QUIT");
}

std::string SendingLiveMessageAgent::UrlOf(const LMUpMessage& command) {
    return Channel().GetBaseUrl() + command.GetUrl();
}

void SendingLiveMessageAgent::SetProxyAndSession() {
    const Net::ProxySettings proxy = Net::CurrentProxySettings();
    Request().SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
    Request().SetSessionId(Channel().GetSessionId());
}

int64_t SendingLiveMessageAgent::InternalGet(const std::string& url) {
    const std::string full = url + "&tm=" + Now();
    SetProxyAndSession();
    std::string body;
    bool ok = false;
    // A std::exception from the request is logged and counts as a failure; other exception types
    // leave Handle.
    try {
        ok = Request().Get(full, body);
    } catch (const std::exception& e) {
        Log().Warn("SendingLiveMessageAgent::InternalGet", e.what());
        ok = false;
    }
    if (ok) return NumericAnswer(body, "SendingLiveMessageAgent::InternalGet");
    Log().Debug(
        "SendingLiveMessageAgent.InternalGet 3",
        MaskSecrets("JSessionID=" + Channel().GetSessionId() + " url=" + full + " time out"));
    // A failed GET, a thrown exception and a non-numeric reply all give 0, so callers cannot tell
    // them apart.
    return 0;
}

int64_t SendingLiveMessageAgent::InternalPost(const std::string& url,
                                              const Net::FormFields& fields) {
    const std::string full = url + "&tm=" + Now();
    SetProxyAndSession();
    std::string body;
    // Unlike InternalGet, an exception from Post is not caught here. A success logs the whole
    // reply through MaskReply; a failure logs only the key of the first field.
    if (Request().Post(full, fields, body)) {
        Log().Debug("SendingLiveMessageAgent.InternalPost",
                    MaskReply("JSessionID=" + Channel().GetSessionId() + " ret=" + body +
                                " url=" + full));
        return NumericAnswer(body, "SendingLiveMessageAgent::InternalPost");
    }
    Log().Debug("POST failed content still try:", fields.empty() ? "" : fields.begin()->first);
    return 0;
}

void SendingLiveMessageAgent::Handle(std::unique_ptr<LMUpMessage>& command) {
    const int32_t code = command->GetCode();
    // Routed codes are checked first and never reach the switch below. Example: 304 is logged here
    // with visitor and text, then forwarded with no tag line.
    if (auto route = SendMsgRetryThread::RouteOf(code)) {
        if (code == SendMsg::kCode) {
            const auto* line = dynamic_cast<const SendMsg*>(command.get());
            Log().Log(Loger::kStamp, "OnCmdSendMsg",
                      "visitor " + (line ? line->GetVisitorID() : std::string()) + " :" +
                          (line ? line->GetText() : std::string()));
        }
        Forward(command, ForwardTag(code));
        return;
    }
    switch (code) {
        case 301:  // Login
        case 303:  // GetMsg
        case 313:
        case 317:
        case 321:
        case 322:
            command.reset();  // neither sent nor answered
            return;
        case 305:
            OnCmdPostWithRid(command);
            return;
        case 310:
            // The setting is read on each command, so switching the view takes effect with the
            // next one; Stop() is passed to the sleep with the delay.
            if (AppConfig::EvalueConfig::Instance().GetIsViewInstantTyping())
                Env().clock->Sleep(kInstantTypingDelayMs, Stop());
            PlainGet(command);
            return;
        case 314:
            OnCmdInvitedChat(command);
            return;
        case GetRandomID::kCode:
            OnCmdGetRandomID(command);
            return;
        case 327:
            OnCmdConnectivityTest(command);
            return;
        case 331:
            OnCmdPushFile(command);
            return;
        case 358:
            // Writes the command's URL to the debug output, then handles it as a plain GET.
            Platform::DebugOutput(command->GetUrl());
            PlainGet(command);
            return;
        case GetFAQLoreXML::kCode:
            OnCmdGetFAQLoreXML(command);
            return;
        case 410:
            OnCmdUploadFavor(command);
            return;
        case StartupCB::kCode:
            OnCmdStartupCB(command);
            return;
        default:
            // Any other code is one GET whose numeric answer is passed through Net::Low32.
            PlainGet(command);
            return;
    }
}

void SendingLiveMessageAgent::Forward(std::unique_ptr<LMUpMessage>& command, const char* logTag) {
    // The route is used without a check: Forward is only called from Handle, after RouteOf gave
    // one.
    const auto route = SendMsgRetryThread::RouteOf(command->GetCode());
    SendMsgRetryThread* target = retryThread_(route->thread);
    if (logTag) Log().Debug(logTag, "before PostThreadMessage");
    // From here on the command belongs to the retry thread (which answers it, also when it
    // has ended already).
    target->PostCommand(std::move(command));
}

void SendingLiveMessageAgent::PlainGet(std::unique_ptr<LMUpMessage>& command) {
    const int64_t answer = InternalGet(UrlOf(*command));
    PostResult(std::move(command), Net::Low32(answer));
}

// The same ID cycle as the retry thread's chat line, but as a single form POST with no retries.
// The stored or fresh ID goes into the command, the server's answer becomes the stored ID, and the
// window gets 1 or 0.
void SendingLiveMessageAgent::OnCmdPostWithRid(std::unique_ptr<LMUpMessage>& command) {
    command->SetRid(Channel().GetRid(&Request()));
    const int64_t answer = InternalPost(UrlOf(*command), SendMsgRetryThread::FieldsOf(*command));
    Channel().SetRid(std::to_string(answer));
    PostResult(std::move(command), answer != 0 ? 1 : 0);
}

// The server's number is both the command's ID and the channel's stored ID. A failed or
// non-numeric reply stores "0", which makes the next GetRid ask for a fresh ID.
void SendingLiveMessageAgent::OnCmdGetRandomID(std::unique_ptr<LMUpMessage>& command) {
    const int64_t answer = InternalGet(UrlOf(*command));
    if (auto* idCommand = dynamic_cast<GetRandomID*>(command.get()))
        idCommand->SetId(std::to_string(answer));
    Channel().SetRid(std::to_string(answer));
    PostResult(std::move(command), answer != 0 ? 1 : 0);
}

void SendingLiveMessageAgent::OnCmdInvitedChat(std::unique_ptr<LMUpMessage>& command) {
    Request().SetSessionId(Channel().GetSessionId());
    // The retrying Post_MSG, with the same values as the 5000/5000/20000 routes, but run on this
    // thread; the result is answered raw.
    const int32_t answer = Request().Post_MSG(
        UrlOf(*command), SendMsgRetryThread::FieldsOf(*command), 5000, 5000, 20000);
    PostResult(std::move(command), answer);
}

void SendingLiveMessageAgent::OnCmdConnectivityTest(std::unique_ptr<LMUpMessage>& command) {
    // Only the GET is timed. The elapsed milliseconds go to the main window as a SendNetSpeed,
    // skipped when there is no main window, and the command is answered either way.
    const int64_t start = Env().clock->NowMs();
    const int64_t answer = InternalGet(UrlOf(*command));
    if (auto target = MainWindow()) {
        const auto elapsed = static_cast<int32_t>(Env().clock->NowMs() - start);
        target->Post(
            Platform::Message(Platform::Msg::kNetSpeed, std::make_unique<SendNetSpeed>(elapsed)));
    }
    PostResult(std::move(command), Net::Low32(answer));
}

void SendingLiveMessageAgent::OnCmdPushFile(std::unique_ptr<LMUpMessage>& command) {
    // Finished pushers are reaped first, so the list does not grow with every push. The command
    // moves into the pusher, which answers it from its own thread through OnFilePushed.
    ReapPushers(false);
    auto pusher = std::make_unique<FilePusher>(
        std::move(command),
        [this](std::unique_ptr<LMUpMessage> pushed, bool success) {
            OnFilePushed(std::move(pushed), success);
        },
        EnvPtr(), ChannelPtr());
    std::lock_guard lock(pushersMutex_);
    pushers_.push_back(std::move(pusher));
}

void SendingLiveMessageAgent::OnFilePushed(std::unique_ptr<LMUpMessage> command, bool success) {
    PostResult(std::move(command), success ? 1 : 0);
}

size_t SendingLiveMessageAgent::PendingPushers() {
    std::lock_guard lock(pushersMutex_);
    return pushers_.size();
}

void SendingLiveMessageAgent::ReapPushers(bool all) {
    // Chosen pushers are moved out under the lock and destroyed after it is released, so no pusher
    // thread is joined while the mutex is held. With `all` set, each one is aborted before it is
    // destroyed.
    std::list<std::unique_ptr<FilePusher>> done;
    {
        std::lock_guard lock(pushersMutex_);
        for (auto it = pushers_.begin(); it != pushers_.end();) {
            if (all || (*it)->Finished()) {
                done.push_back(std::move(*it));
                it = pushers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (all)
        for (auto& p : done) p->Abort();
    done.clear();  // each pusher joins its thread as it is destroyed
}

void SendingLiveMessageAgent::OnCmdGetFAQLoreXML(std::unique_ptr<LMUpMessage>& command) {
    // Unlike InternalGet, no "&tm=" suffix is added and the reply is kept as text. Control
    // characters are trimmed and the text is stored on the command; success needs a good GET and a
    // non-empty trimmed reply.
    const std::string url = UrlOf(*command);
    SetProxyAndSession();
    Platform::DebugOutput("查询知识库服务器：" + MaskSecrets(url));
    Platform::DebugOutput("开始查询");
    std::string body;
    bool ok = false;
    try {
        ok = Request().Get(url, body);
    } catch (const std::exception& e) {
        Platform::DebugOutput(e.what());
        ok = false;
    }
    Platform::DebugOutput("查询完成");
    const std::string answer = ok ? std::string(Platform::TrimControls(body)) : std::string();
    if (auto* query = dynamic_cast<GetFAQLoreXML*>(command.get())) query->SetAnswerText(answer);
    Platform::DebugOutput("ret = " + MaskSecretElements(answer));
    PostResult(std::move(command), ok && !answer.empty() ? 1 : 0);
}

void SendingLiveMessageAgent::OnCmdStartupCB(std::unique_ptr<LMUpMessage>& command) {
    // The same GET as InternalGet, but every exception type counts as a failure. The reply is kept
    // as text, and a failed GET leaves it empty, which is answered 0.
    const std::string full = UrlOf(*command) + "&tm=" + Now();
    SetProxyAndSession();
    std::string body;
    bool ok = false;
    try {
        ok = Request().Get(full, body);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        Log().Debug(
            "SendingLiveMessageAgent.InternalGet 3",
            MaskSecrets("JSessionID=" + Channel().GetSessionId() + " url=" + full + " time out"));
        body.clear();
    }
    // The reply is the co-browse ID. It names the session in the page address, so only a
    // plain token counts; anything else fails the start like an empty reply.
    const std::string id(Platform::TrimControls(body));
    if (!StartupCB::IsValidCBId(id)) {
        // An empty reply fails without a log line; only a non-empty refused one is logged, cut to
        // 64 characters.
        if (!id.empty())
            Log().Warn(
                "SendingLiveMessageAgent.OnCmdStartupCB",
                "refused a co-browse ID outside [A-Za-z0-9_-]: " + MaskSecrets(id.substr(0, 64)));
        PostResult(std::move(command), 0);
        return;
    }
    if (auto* start = dynamic_cast<StartupCB*>(command.get())) start->SetCBId(id);
    PostResult(std::move(command), 1);
}

void SendingLiveMessageAgent::OnCmdUploadFavor(std::unique_ptr<LMUpMessage>& command) {
    // A form POST with a single try; the number is passed through Net::Low32 as the answer.
    const int64_t answer = InternalPost(UrlOf(*command), SendMsgRetryThread::FieldsOf(*command));
    PostResult(std::move(command), Net::Low32(answer));
}

}  // namespace Kestrum::Velquin
