/*
 * Test doubles for exercising a chat channel's worker threads against a simulated server. A
 * recording clock and role-tagged request objects append to one shared EventLog, so a test can
 * read back the timeline of tries and waits. A fake session host and a test window record what the
 * channel reports, and the test thread plays the GUI thread by pumping the window. ChannelRig
 * wires these into one ChannelEnvironment; MakeController then builds controllers that the host
 * can look up by URL and the window can notify. PollTimeline and ExpectPollTimeline turn the log
 * into the receiving thread's poll/fail/sleep sequence and compare it with an expected one.
 */
#include "ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

#include "net/ChannelCall.h"
#include "net/ChannelState.h"
#include "net/LoginDoneEventArgs.h"
#include "net/SRAgentController.h"
#include "platform/Tick.h"
#include "platform/WorkerThread.h"
#include "protocol/down/ChaterToOperatorMsg.h"
#include "protocol/down/GetFAQLoreXML.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/up/ConnectionStatus.h"
#include "protocol/up/GetRandomID.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/PickVisitor.h"
#include "protocol/up/Push.h"
#include "protocol/up/PushFile.h"
#include "protocol/up/SendMsg.h"
#include "protocol/up/SendMsgToOperator.h"
#include "protocol/up/SendNetSpeed.h"
#include "protocol/up/SendSmsMsg.h"
#include "protocol/up/StartupCB.h"
#include "protocol/up/TransferChat.h"
#include "protocol/up/UploadFAQ.h"
#include "sim/SimChatServer.h"
#include "support/WaitLimit.h"

namespace Kestrum::Test {

using namespace Kestrum::Velquin;

// --- EventLog ---

void EventLog::Add(std::string event) {
    // Worker threads and the test thread can append at the same time, so every access to events_
    // takes the lock.
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<std::string> EventLog::Snapshot() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> EventLog::Matching(const std::string& prefix) const {
    std::vector<std::string> out;
    // The filter runs on a copy, so the lock is not held while matching. An event shorter than the
    // prefix compares unequal and is skipped, and an empty prefix matches every event.
    for (auto& e : Snapshot())
        if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
}

void EventLog::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

// --- TestClock ---

int64_t TestClock::NowMs() {
    // Frozen, the time is the offset alone: two Sleep(2000) calls make NowMs read 4000. Unfrozen,
    // the offset is added to real steady time.
    return (frozen_ ? 0 : Platform::SteadyMs()) + offset_.load();
}

// The length is recorded before stop is checked, so a wait that is refused still shows in Sleeps
// and in the log.
bool TestClock::Sleep(int64_t ms, Platform::StopSignal& stop) {
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(ms);
    }
    if (log_) log_->Add("sleep " + std::to_string(ms));
    // With stop already requested, the clock is not moved.
    if (stop.Requested()) return false;
    offset_ += ms;
    // With realScale 0.5, a 2000 ms wait sleeps 1000 ms for real. The result says whether stop was
    // requested by the end of it.
    if (realScale_ > 0.0)
        stop.SleepFor(static_cast<long long>(static_cast<double>(ms) * realScale_));
    else
        std::this_thread::yield();
    return !stop.Requested();
}

int64_t TestClock::WorkerDelayMs(int64_t ms) {
    if (log_) log_->Add("delay " + std::to_string(ms));
    {
        std::lock_guard lock(mutex_);
        // A held length returns kHeldDelayMs whatever realScale is. Otherwise the delay is scaled,
        // so with realScale 0 every delay that is not held becomes 0.
        if (heldDelays_.count(ms)) return kHeldDelayMs;
    }
    return static_cast<int64_t>(static_cast<double>(ms) * realScale_);
}

void TestClock::HoldWorkerDelay(int64_t ms) {
    std::lock_guard lock(mutex_);
    heldDelays_.insert(ms);
}

int64_t TestClock::ReadMs(int cmd) {
    {
        std::lock_guard lock(mutex_);
        // The counts per command are what SettleRequest compares against.
        ++reads_[cmd];
    }
    return NowMs();
}

uint64_t TestClock::Reads(int cmd) const {
    std::lock_guard lock(mutex_);
    auto it = reads_.find(cmd);
    // A command that has never read the time gives 0.
    return it == reads_.end() ? 0 : it->second;
}

std::vector<int64_t> TestClock::Sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

// --- ScaledRequest ---

int CmdOf(const std::string& url) {
    // This finds the first "cmd=" anywhere in the URL. stoi stops at the first non-digit, so
    // "cmd=303&sid=x" gives 303, and a non-number after "cmd=" throws, which is caught and gives
    // -1.
    size_t at = url.find("cmd=");
    if (at == std::string::npos) return -1;
    try {
        return std::stoi(url.substr(at + 4));
    } catch (...) {
        return -1;
    }
}

// Any role not listed, including values outside these cases, is logged as "pusher". PollTimeline
// relies on the "receiving" spelling.
const char* RoleName(ChannelRole role) {
    switch (role) {
        case ChannelRole::kReceiving:
            return "receiving";
        case ChannelRole::kSending:
            return "sending";
        case ChannelRole::kRetryA:
            return "retryA";
        case ChannelRole::kRetryB:
            return "retryB";
        case ChannelRole::kRetryC:
            return "retryC";
        default:
            return "pusher";
    }
}

ScaledRequest::ScaledRequest(std::string role, int divisor, std::shared_ptr<EventLog> log,
                             std::shared_ptr<TestClock> clock)
    : role_(std::move(role)), divisor_(clock ? 1 : divisor), log_(std::move(log)) {
    if (clock) SetReadClock([this, clock] { return clock->ReadMs(cmd_.load()); });
    // rt= multiplies the time-out actually used back by the divisor, so the log shows roughly what
    // the program asked for.
    SetAttemptObserver([this](const Attempt& a) {
        log_->Add("try " + role_ + " " + a.method + " " + std::to_string(CmdOf(a.url)) +
                  " rt=" + std::to_string(a.readTimeoutMs * divisor_) +
                  " ok=" + std::to_string(a.ok ? 1 : 0));
    });
}

template <class F>
auto ScaledRequest::Scaled(F&& plain) {
    // Example: interval 71000 and divisor 50 give (70000)/50+1000 = 2400 during the call, and the
    // interval is restored afterwards.
    if (divisor_ == 1) return plain();
    // Plain requests wait interval − 1000 ms; the scaled wait keeps that form.
    const int interval = GetTimerInterval();
    SetTimerInterval((interval - 1000) / divisor_ + 1000);
    auto result = plain();
    SetTimerInterval(interval);
    return result;
}

bool ScaledRequest::Get(const std::string& url, std::string& reply) {
    // cmd_ is set before the transfer starts, so the read clock counts this request's readings
    // under its command.
    cmd_ = CmdOf(url);
    return Scaled([&] { return CurlHttpRequest::Get(url, reply); });
}

bool ScaledRequest::Post(const std::string& url, const Net::FormFields& fields,
                         std::string& reply) {
    cmd_ = CmdOf(url);
    return Scaled([&] { return CurlHttpRequest::Post(url, fields, reply); });
}

bool ScaledRequest::PostStream(const std::string& url, std::istream& body, std::string& reply) {
    cmd_ = CmdOf(url);
    return CurlHttpRequest::PostStream(url, body, reply);  // keeps the last read time-out
}

int32_t ScaledRequest::Post_MSG(const std::string& url, const Net::FormFields& fields,
                                int readTimeoutMs, int readTimeoutIncrementMs, int intervalMs) {
    cmd_ = CmdOf(url);
    // The log holds the unscaled values. Only the time-out and its increment are divided, so
    // 70000/5000 with divisor 50 becomes 1400/100, and the interval is passed on unchanged.
    log_->Add("msg " + role_ + " " + std::to_string(CmdOf(url)) + " " +
              std::to_string(readTimeoutMs) + "/" + std::to_string(readTimeoutIncrementMs) + "/" +
              std::to_string(intervalMs));
    return CurlHttpRequest::Post_MSG(url, fields, readTimeoutMs / divisor_,
                                     readTimeoutIncrementMs / divisor_, intervalMs);
}

int32_t ScaledRequest::Get_MSG(const std::string& url, int readTimeoutMs,
                               int readTimeoutIncrementMs, int intervalMs) {
    cmd_ = CmdOf(url);
    log_->Add("msg " + role_ + " " + std::to_string(CmdOf(url)) + " " +
              std::to_string(readTimeoutMs) + "/" + std::to_string(readTimeoutIncrementMs) + "/" +
              std::to_string(intervalMs));
    return CurlHttpRequest::Get_MSG(url, readTimeoutMs / divisor_,
                                    readTimeoutIncrementMs / divisor_, intervalMs);
}

// --- FakeHost ---

std::shared_ptr<ChannelState> FakeHost::FindChannel(const std::string& url) const {
    std::lock_guard lock(mutex);
    auto it = channels_.find(url);
    // An unknown URL gives nullptr.
    return it == channels_.end() ? nullptr : it->second;
}

void FakeHost::AddChannel(const std::string& url, std::shared_ptr<ChannelState> state) {
    std::lock_guard lock(mutex);
    // A second channel under the same URL replaces the first.
    channels_[url] = std::move(state);
}

ChannelHost::ReloginIdentity FakeHost::GetReloginIdentity() const {
    std::lock_guard lock(mutex);
    return identity;
}

void FakeHost::OnConnectionLost() {
    std::lock_guard lock(mutex);
    ++connectionLost;
    identity.status = 0;  // the session object resets the operators' statuses
}

void FakeHost::OnReLoginSuccess(const std::string& sessionId) {
    std::lock_guard lock(mutex);
    reloginSuccess.push_back(sessionId);
}

void FakeHost::OnCaughtUpAfterRelogin(const std::string& serverUrl, bool final) {
    std::lock_guard lock(mutex);
    caughtUp.emplace_back(serverUrl, final);
}

void FakeHost::FireReLoginTimes(int delayMs, int attempt) const {
    std::lock_guard lock(mutex);
    // The method is const, so countdowns is declared mutable.
    countdowns.emplace_back(delayMs, attempt);
}

void FakeHost::ApplyLoginChanges(LoginDoneEventArgs& result) {
    using Kind = LoginDoneEventArgs::Change::Kind;
    std::vector<LoginDoneEventArgs::Change> changes;
    // Swapping the changes out leaves result.changes empty. Only accepting changes reach main,
    // later ones overwrite earlier ones, and nothing is applied while main is null.
    changes.swap(result.changes);
    for (const auto& c : changes) {
        if ((c.kind == Kind::ServerAccepted || c.kind == Kind::ListServerAccepted) && main) {
            main->SetBaseUrl(c.text);
            main->SetSessionId(c.sessionId);
        }
    }
}

void FakeHost::SetOwnOperatorAfterRelogin(const std::string& oid, int32_t status) {
    std::lock_guard lock(mutex);
    ownOperator.emplace_back(oid, status);
    // Setting the status here means the next GetReloginIdentity call returns it.
    identity.status = status;
}

// --- TestWindow ---

TestWindow::TestWindow()
    : target(std::make_shared<Platform::ManualMessageTarget>(
          [this](Platform::Message& m) { Handle(m); })) {}

TestWindow::~TestWindow() {
    // Closing the target stops further use of the handler, which captures this window.
    target->Close();
}

void TestWindow::Handle(Platform::Message& message) {
    // Channel calls are run and are not recorded. Only the other messages reach the switch below.
    if (RunChannelCall(message)) return;
    switch (message.id) {
        case Platform::Msg::kDownMessage: {
            auto down = message.payload.Take<LMDownMessage>();
            if (!down) return;
            // detail and text stay empty except for operator chat lines.
            Down d{down->GetTp(), down->GetTm(), down->GetServerUrl(), {}, {}};
            if (auto* line = dynamic_cast<ChaterToOperatorMsg*>(down.get())) {
                d.detail = line->fid;
                d.text = line->text;
            }
            // onDown runs before mutex_ is taken, so the callback can call Downs() or Results()
            // without blocking on the lock.
            if (onDown) onDown(d);
            std::lock_guard lock(mutex_);
            downs_.push_back(d);
            return;
        }
        case Platform::Msg::kUpResponse: {
            auto response = message.payload.Take<LMUpResponse>();
            if (!response) return;
            // A response without a command is recorded with code -1 and an empty rid.
            Result r{response->command ? response->command->GetCode() : -1,
                     response->result,
                     response->command ? response->command->GetRid() : std::string(),
                     {},
                     response->command.get()};
            if (auto* id = dynamic_cast<GetRandomID*>(response->command.get()))
                r.detail = id->GetId();
            if (auto* q = dynamic_cast<GetFAQLoreXML*>(response->command.get()))
                r.detail = q->GetAnswerText();
            if (auto* cb = dynamic_cast<StartupCB*>(response->command.get()))
                r.detail = cb->GetCBId();
            // The texts that tell one command from another.
            const LMUpMessage* c = response->command.get();
            // Every cast is tried in turn, so a command matching several types keeps the last
            // match's text. A null command matches none of them.
            if (auto* x = dynamic_cast<const SendMsg*>(c)) r.detail = x->GetText();
            if (auto* x = dynamic_cast<const Push*>(c)) r.detail = x->GetText();
            if (auto* x = dynamic_cast<const SendSmsMsg*>(c)) r.detail = x->GetText();
            if (auto* x = dynamic_cast<const UploadFAQ*>(c)) r.detail = x->GetText();
            if (auto* x = dynamic_cast<const TransferChat*>(c)) r.detail = x->GetReason();
            if (auto* x = dynamic_cast<const PickVisitor*>(c)) r.detail = x->GetVisitorID();
            if (auto* x = dynamic_cast<const SendMsgToOperator*>(c)) r.detail = x->GetText();
            if (auto* x = dynamic_cast<const PushFile*>(c)) r.detail = x->GetFileName();
            std::lock_guard lock(mutex_);
            results_.push_back(r);
            return;
        }
        case Platform::Msg::kConnectionStatus: {
            auto status = message.payload.Take<ConnectionStatus>();
            if (!status) return;
            {
                std::lock_guard lock(mutex_);
                statuses_.push_back(status->status);
            }
            // Controllers are notified after the lock is released, just as the status has been
            // recorded.
            for (auto* c : controllers) c->OnConnectionStatus(*status);
            return;
        }
        case Platform::Msg::kNetSpeed: {
            auto speed = message.payload.Take<SendNetSpeed>();
            if (!speed) return;
            std::lock_guard lock(mutex_);
            speeds_.push_back(speed->GetElapsed());
            return;
        }
        default:
            return;
    }
}

bool TestWindow::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const int64_t deadline = Platform::SteadyMs() + WaitLimitMs(timeoutMs);
    for (;;) {
        // One pump runs before the first check, so messages already queued count before the
        // deadline is looked at.
        target->Pump();
        if (done()) return true;
        if (Platform::SteadyMs() >= deadline) return false;
        target->PumpFor(10);
    }
}

void TestWindow::PumpFor(int ms) {
    const int64_t deadline = Platform::SteadyMs() + ms;
    while (Platform::SteadyMs() < deadline) target->PumpFor(5);
}

std::vector<TestWindow::Down> TestWindow::Downs() const {
    std::lock_guard lock(mutex_);
    return downs_;
}

std::vector<TestWindow::Result> TestWindow::Results() const {
    std::lock_guard lock(mutex_);
    return results_;
}

std::vector<int32_t> TestWindow::Statuses() const {
    std::lock_guard lock(mutex_);
    return statuses_;
}

std::vector<int32_t> TestWindow::Speeds() const {
    std::lock_guard lock(mutex_);
    return speeds_;
}

size_t TestWindow::ResultCount() const {
    std::lock_guard lock(mutex_);
    return results_.size();
}

// --- ChannelRig ---

ChannelRig::ChannelRig(int divisor, double realScale)
    : clock(std::make_shared<TestClock>(events, realScale)),
      env(std::make_shared<ChannelEnvironment>()) {
    env->mainWindow = std::make_shared<MainWindowLink>();
    env->mainWindow->Set(window.target);
    env->clock = clock;
    env->SetHost(&host);
    auto log = events;
    std::shared_ptr<TestClock> timeOutClock;
    // Divisor 0 freezes the clock and hands it to every request, and ScaledRequest then uses
    // divisor 1 itself.
    if (divisor == kTimeOutsOnClock) {
        clock->SetFrozen(true);
        timeOutClock = clock;
    }
    // Each request the channel asks for is tagged with its role name, and all of them share the
    // rig's log.
    env->makeRequest = [log, divisor,
                        timeOutClock](ChannelRole role) -> std::unique_ptr<Net::CurlHttpRequest> {
        return std::make_unique<ScaledRequest>(RoleName(role), divisor, log, timeOutClock);
    };
}

bool ChannelRig::SettleRequest(int cmd, int timeoutMs) {
    // The request reads the time after each step of its transfer that moved bytes, and
    // again before it waits; two readings after the server had the whole request leave no
    // step of that request unread.
    const uint64_t seen = clock->Reads(cmd);
    // Example: with 5 readings at the call, this waits until the count reaches 7.
    return window.PumpUntil([&] { return clock->Reads(cmd) >= seen + 2; }, timeoutMs);
}

ChannelRig::~ChannelRig() {
    // The target is closed before the main-window link is reset.
    window.target->Close();
    env->mainWindow->Reset();
}

std::unique_ptr<SRAgentController> ChannelRig::MakeController(const std::string& baseUrl,
                                                              const std::string& sid) {
    auto c = std::make_unique<SRAgentController>(sid, baseUrl, env);
    host.AddChannel(baseUrl, c->GetChannelState());
    // The first controller made becomes the channel that accepting logins update. Every controller
    // is also registered for connection statuses.
    if (!host.main) host.main = c.get();
    window.controllers.push_back(c.get());
    return c;
}

std::vector<std::string> PollTimeline(const EventLog& log, size_t n) {
    std::vector<std::string> out;
    for (auto& e : log.Snapshot()) {
        // Only tries of the receiving role are kept. Sleeps carry no role, so every worker's waits
        // appear, while "delay" and "msg" entries are dropped.
        if (e.rfind("try receiving", 0) == 0)
            out.push_back(e.find("ok=1") != std::string::npos ? "poll" : "fail");
        else if (e.rfind("sleep", 0) == 0)
            out.push_back(e);
        if (out.size() == n) break;
    }
    return out;
}

void ExpectPollTimeline(Sim::SimChatServer& sim, const std::string& reply,
                        const std::vector<std::string>& timeline) {
    sim.ClearRequests();
    // With no poll hold and a fixed answer to command 303, each poll returns at once.
    sim.SetPollHoldMs(0);
    sim.SetAnswer(303, reply);
    ChannelRig rig;
    auto channel = rig.MakeController(sim.BaseUrl());
    // Clearing the list keeps connection statuses from reaching the channel during the run.
    rig.window.controllers.clear();
    channel->Activate();
    const bool done = rig.window.PumpUntil(
        [&] { return PollTimeline(*rig.events, timeline.size()).size() == timeline.size(); });
    // The channel is stopped and the answer cleared before the assertion, which returns from the
    // function when it fails.
    channel->Stop();
    sim.ClearAnswer(303);
    ASSERT_TRUE(done);
    EXPECT_EQ(PollTimeline(*rig.events, timeline.size()), timeline);
}

}  // namespace Kestrum::Test
