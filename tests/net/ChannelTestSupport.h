#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "net/ChannelClock.h"
#include "net/ChannelEnvironment.h"
#include "net/ChannelHost.h"
#include "net/CurlHttpRequest.h"
#include "platform/MessageTarget.h"

namespace Kestrum::Sim {
class SimChatServer;
}  // namespace Kestrum::Sim

namespace Kestrum::Velquin {
class SRAgentController;
}

namespace Kestrum::Test {

// A timeline of what the channel's workers did ("sleep 2000", "try retryA POST 304
// rt=10000"), shared by the test clock and the request objects, in the order it happened.
class EventLog {
public:
    void Add(std::string event);
    std::vector<std::string> Snapshot() const;
    // The events that start with `prefix`, in order.
    std::vector<std::string> Matching(const std::string& prefix) const;
    size_t Count(const std::string& prefix) const { return Matching(prefix).size(); }
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// A channel clock whose waits are recorded and not sat out: each Sleep adds its length to
// the time NowMs tells (so waits count as passed) and waits `realScale` of it for real
// (0: just yields). Advance lets a test make the main window look slow.
class TestClock : public Velquin::ChannelClock {
public:
    explicit TestClock(std::shared_ptr<EventLog> log, double realScale = 0.0)
        : log_(std::move(log)), realScale_(realScale) {}

    int64_t NowMs() override;
    bool Sleep(int64_t ms, Platform::StopSignal& stop) override;
    int64_t WorkerDelayMs(int64_t ms) override;
    // A worker delay of `ms` (as the console asks for it) lasts kHeldDelayMs for real
    // instead of its scaled length: a step with that delay only ends early when the
    // console cuts it short, however slowly the machine runs.
    void HoldWorkerDelay(int64_t ms);
    static constexpr int64_t kHeldDelayMs = 600000;
    void Advance(int64_t ms) { offset_ += ms; }
    // The requests' read clock: NowMs, each reading counted for the command being sent.
    int64_t ReadMs(int cmd);
    // How many times the requests of `cmd` have read the time so far.
    uint64_t Reads(int cmd) const;
    // Frozen, NowMs moves only by Sleep and Advance, not with real time.
    void SetFrozen(bool frozen) { frozen_ = frozen; }
    // The lengths of the waits, in order.
    std::vector<int64_t> Sleeps() const;

private:
    std::shared_ptr<EventLog> log_;
    double realScale_;
    std::atomic<int64_t> offset_{0};
    std::atomic<bool> frozen_{false};
    mutable std::mutex mutex_;
    std::vector<int64_t> sleeps_;
    std::map<int, uint64_t> reads_;
    std::set<int64_t> heldDelays_;
};

// The program's request object with its read time-outs divided by `divisor`, so that a
// stalled server is given up on in a fraction of the time. With a `clock` (divisor 0), the
// read time-outs keep their length and are measured on that clock instead: a try times out
// only when the clock is moved past its time-out, however slow the machine is. Every try
// is recorded in the
// log with the read time-out the program asked for ("try <role> <METHOD> <cmd> rt=<ms>
// ok=<0|1>"), and every retrying request with its three values ("msg <role> <cmd>
// <rt>/<inc>/<interval>").
class ScaledRequest : public Net::CurlHttpRequest {
public:
    ScaledRequest(std::string role, int divisor, std::shared_ptr<EventLog> log,
                  std::shared_ptr<TestClock> clock = nullptr);

    bool Get(const std::string& url, std::string& reply) override;
    bool Post(const std::string& url, const Net::FormFields& fields, std::string& reply) override;
    bool PostStream(const std::string& url, std::istream& body, std::string& reply) override;
    int32_t Post_MSG(const std::string& url, const Net::FormFields& fields, int readTimeoutMs,
                     int readTimeoutIncrementMs, int intervalMs) override;
    int32_t Get_MSG(const std::string& url, int readTimeoutMs, int readTimeoutIncrementMs,
                    int intervalMs) override;

private:
    template <class F>
    auto Scaled(F&& plain);

    std::string role_;
    int divisor_;
    std::shared_ptr<EventLog> log_;
    std::atomic<int> cmd_{-1};  // the command of the request under way
};

// The "cmd" value of a URL; -1 when there is none.
int CmdOf(const std::string& url);
const char* RoleName(Velquin::ChannelRole role);

// A session object for the channel: records what the channel asks of it.
class FakeHost : public Velquin::ChannelHost {
public:
    int32_t GetOwnChatCount() const override { return chatCount.load(); }
    std::shared_ptr<Velquin::ChannelState> FindChannel(const std::string& url) const override;
    ReloginIdentity GetReloginIdentity() const override;
    void OnConnectionLost() override;
    void OnReLoginSuccess(const std::string& sessionId) override;
    void OnCaughtUpAfterRelogin(const std::string& serverUrl, bool final) override;
    void FireReLoginTimes(int delayMs, int attempt) const override;
    void ApplyLoginChanges(Velquin::LoginDoneEventArgs& result) override;
    void SetOwnOperatorAfterRelogin(const std::string& oid, int32_t status) override;
    std::string GetMainSessionId() const override {
        std::lock_guard lock(mutex);
        return mainSessionId;
    }
    size_t ControllerCount() const override { return controllerCount.load(); }

    void AddChannel(const std::string& url, std::shared_ptr<Velquin::ChannelState> state);

    std::atomic<int32_t> chatCount{1};
    std::atomic<size_t> controllerCount{0};
    // The channel whose base URL and session ID an accepting login sets.
    Velquin::SRAgentController* main = nullptr;

    mutable std::mutex mutex;  // the fields below
    ReloginIdentity identity{"c1", "op", "pw", 1};
    std::string mainSessionId;
    int connectionLost = 0;
    std::vector<std::string> reloginSuccess;             // session IDs
    std::vector<std::pair<std::string, bool>> caughtUp;  // (server URL, final)
    mutable std::vector<std::pair<int, int>> countdowns;
    std::vector<std::pair<std::string, int32_t>> ownOperator;  // (oid, status)

private:
    std::map<std::string, std::shared_ptr<Velquin::ChannelState>> channels_;
};

// The main window of a test: a ManualMessageTarget whose handler records what reaches it
// and acts as the real one does (a connection status goes to every controller, a channel
// call runs). The test thread pumps it and so plays the GUI thread.
class TestWindow {
public:
    struct Down {
        int32_t tp;
        int64_t tm;
        std::string serverUrl;
        std::string detail;  // 813: the visitor ID
        std::string text;    // 813: the line's content
    };
    struct Result {
        int32_t code;
        int32_t result;
        std::string rid;
        // 325: the ID; 362: the answer; 550: the page; chat lines, pushes, uploads and
        // transfers: their text; a visitor pick: the visitor; a file push: the file name.
        std::string detail;
        const void* command;
    };

    TestWindow();
    ~TestWindow();

    std::shared_ptr<Platform::ManualMessageTarget> target;
    std::vector<Velquin::SRAgentController*> controllers;
    // Runs for every server message before it is recorded (on the GUI thread).
    std::function<void(const Down&)> onDown;

    // Pumps until `done` holds or `timeoutMs` passed, a limit that grows with the build's
    // wait scale; true when it holds. The default is only a bound for what never comes: a
    // loaded machine may take many seconds for steps that take milliseconds alone.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000);
    void PumpFor(int ms);

    std::vector<Down> Downs() const;
    std::vector<Result> Results() const;
    std::vector<int32_t> Statuses() const;
    std::vector<int32_t> Speeds() const;
    size_t ResultCount() const;

private:
    void Handle(Platform::Message& message);

    mutable std::mutex mutex_;
    std::vector<Down> downs_;
    std::vector<Result> results_;
    std::vector<int32_t> statuses_;
    std::vector<int32_t> speeds_;
};

// An environment for one test: the test window as main window, a recording clock, scaled
// request objects and the fake host.
struct ChannelRig {
    // The divisor that keeps the console's read time-outs as they are, in real time: the
    // default, for every test whose subject is not a read time-out. A poll then waits 70 s
    // for data, so a server that holds it 100 ms answers it however busy the machine is,
    // and as no wait of such a test ends on a time-out, none is slower for it. Divided by
    // 50, that wait is 1.4 s, which a loaded machine (a sanitizer build beside others)
    // outlasts: the poll fails, its reply or batch is lost with it, and the test sees a run
    // the console would not make. A test of a time-out measures it on the clock
    // (kTimeOutsOnClock); one that needs a time-out to pass in real time (a stalled server
    // given up on) passes a divisor of its own and says why.
    static constexpr int kRealTimeOuts = 1;
    // The divisor that keeps read time-outs at their length and measures them on the
    // rig's clock, frozen: a try times out only when a wait of the channel or the test
    // (clock->Advance) moves the clock past its time-out. For the tests of timing rules.
    static constexpr int kTimeOutsOnClock = 0;

    explicit ChannelRig(int divisor = kRealTimeOuts, double realScale = 0.0);
    ~ChannelRig();

    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    std::shared_ptr<TestClock> clock;
    FakeHost host;
    TestWindow window;
    std::shared_ptr<Velquin::ChannelEnvironment> env;

    // Waits until a request of `cmd` that the server has received has looked at the time
    // twice since the call: its last sign of activity (the last bytes it sent) is then on
    // the clock, and an Advance that follows counts entirely towards its read time-out.
    // With time-outs on the clock only; false after `timeoutMs` of real time.
    bool SettleRequest(int cmd, int timeoutMs = 10000);

    // A controller of this environment for `baseUrl` (session "SID-1"); the fake host
    // finds it under that URL and the test window hands it connection reports.
    std::unique_ptr<Velquin::SRAgentController> MakeController(const std::string& baseUrl,
                                                               const std::string& sid = "SID-1");
};

// The receiving thread's tries and waits in order: "poll" (a reply that loaded), "fail" or
// "sleep N"; the first `n` of them.
std::vector<std::string> PollTimeline(const EventLog& log, size_t n);

// Answers every poll of `sim` with `reply`, runs a channel against it until it made as many
// steps as `timeline` holds, and checks that they were `timeline`.
void ExpectPollTimeline(Sim::SimChatServer& sim, const std::string& reply,
                        const std::vector<std::string>& timeline);

}  // namespace Kestrum::Test
