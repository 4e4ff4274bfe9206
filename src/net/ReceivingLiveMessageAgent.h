#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/ChannelEnvironment.h"
#include "net/PauseGate.h"
#include "platform/WorkerThread.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {

class ChannelState;
class LMDownMessage;

// The long poll of one channel. The thread repeats a GET of command 303 carrying the time
// stamp of the last message received, hands every non-empty reply to the batch delivery
// (ParseToSendLiveMessage), which passes each message to the main window as window
// message 1124, and reports a connection gone bad (five failed polls in a row) and good
// again as window message 1127. Polls are paced by a base interval (2000 ms, 5000 ms while
// the own operator has no chat) divided by the poll rate.
//
// Made paused (one pause) with its thread running; Terminate or destruction ends the run,
// cutting a poll or a wait in flight short, and a reply that arrives after that is never
// delivered. The destructor waits for the thread.
class ReceivingLiveMessageAgent {
public:
    // The request object's interval: every poll waits up to 70000 ms for data.
    static constexpr int kPollTimerIntervalMs = 71000;
    // The longest a whole poll may take, data arriving or not: the server's longest hold
    // (the 70000 ms above) and 30 s for the reply itself. A reply that drips in slower is
    // a failed poll, as a silent one is.
    static constexpr int kPollTransferLimitMs = kPollTimerIntervalMs - 1000 + 30000;
    static constexpr int kBaseIntervalMs = 2000;
    static constexpr int kIdleBaseIntervalMs = 5000;
    // Failed polls in a row that make one bad report.
    static constexpr int kFailuresBeforeBad = 5;
    // How long after a relogin the server's state counts as restored, whatever it sent.
    static constexpr int64_t kServerStateSettledMs = 30000;
    // The largest poll reply taken (a larger one is a failed poll). Tens of thousands of
    // messages fit; a reply of the request layer's general limit could make gigabytes of
    // message objects.
    static constexpr size_t kMaxReplyBytes = size_t{8} * 1024 * 1024;
    // Polls at the start of a run that never wait.
    static constexpr int kPollsWithoutWait = 3;
    // Time the main window may spend on messages before the thread pauses, and the pause.
    static constexpr int32_t kBusyThresholdMs = 500;
    static constexpr int kBusyPauseMs = 600;
    // Broken batches without a whole message in a row, at one lastMsgTime, that are asked
    // for again before the last is skipped.
    static constexpr int kBrokenRepliesBeforeSkip = 3;
    // The time stamp a reply without one leaves when the console has none yet.
    static constexpr int64_t kUnknownLastMsgTime = 99999;
    // lastMsgTime before the first delivered message (and after a relogin).
    static constexpr int64_t kNoLastMsgTime = -1;
    // How far a time stamp may lie after the latest one taken in this login, moved on by the
    // time the channel's clock has run since: beyond, it is no message's time (a server
    // asked after it would never answer again) and is not taken.
    static constexpr int64_t kPlausibleAheadMs = int64_t{24} * 3600 * 1000;
    // The latest time stamp taken at all: the last millisecond of the year 9999.
    static constexpr int64_t kLatestPlausibleTime = 253402300799999;

    // Outcome of one poll.
    static constexpr int kReplyWithMessages = 0;
    static constexpr int kEmptyReply = 1;
    static constexpr int kPollFailed = 2;

    ReceivingLiveMessageAgent(std::shared_ptr<ChannelState> channel,
                              std::shared_ptr<ChannelEnvironment> env);
    ~ReceivingLiveMessageAgent();
    ReceivingLiveMessageAgent(const ReceivingLiveMessageAgent&) = delete;
    ReceivingLiveMessageAgent& operator=(const ReceivingLiveMessageAgent&) = delete;

    // The poll rate divides the base interval (1.0 normally, 0.5 while the main window is in
    // the tray); the next poll uses it. A rate that is not greater than 0 is refused.
    void SetPollRate(float rate);
    float GetPollRate() const;
    // The wait before a poll at this moment: base interval / rate, truncated to whole ms.
    int GetPollIntervalMs() const;

    // Lifts one pause / adds one pause. Pauses are counted; a pause takes effect at the top
    // of the loop (a poll or a delivery under way is finished first).
    void Activate();
    void Deactivate();
    int GetPauseCount() const { return gate_.Count(); }

    // Asks the run to end: a poll, a wait or a wait for the main window in flight ends at
    // once, and nothing more is delivered. Does not wait.
    void Terminate();
    // Waits for the run to end.
    void Join();
    bool IsRunning() const { return thread_.Running(); }

    // Within one login the time stamp only moves forwards: a reply whose time stamps lie
    // before it leaves it, so that a server answering everything after the asked time never
    // sends again what the console has shown.
    int64_t GetLastMsgTime() const { return lastMsgTime_.load(); }
    // The time stamp of the next poll, as given; the controller sets -1 after a successful
    // relogin (a new login starts over). A time stamp of 0 or later is also the latest one
    // taken, which later ones are weighed against (IsPlausibleTime).
    void SetLastMsgTime(int64_t tm);
    // Whether a message's time stamp lies within kPlausibleAheadMs of the latest one taken
    // in this login (moved on by the channel's clock since), and not after
    // kLatestPlausibleTime; with none taken yet, only the second holds. Logs one line for
    // a time stamp that does not.
    bool IsPlausibleTime(int64_t tm);
    // After a successful relogin: five failed polls in a row report the connection bad
    // again, though no good poll has come since the last bad report (whose good report
    // still follows the first good poll). Without this, a session that fails again right
    // after a relogin would never lead to the next relogin. From this call on, the session
    // object hears what the server has shown of its state (ChannelHost::
    // OnCaughtUpAfterRelogin): at each empty reply, until the first poll answered once
    // kServerStateSettledMs have passed on the channel's clock, which tells it as final.
    void RearmBadReport() { rearmBadReport_.store(true); }

    // One poll: kPollFailed when the GET failed (reply then empty), kEmptyReply when it
    // succeeded with an empty reply, kReplyWithMessages otherwise.
    int ReceiveLiveMessage(std::string& reply);
    // Sets the time stamp from the raw text of a reply that could not be parsed: the value
    // in quotes after the last " tm=", unless it is earlier than the time stamp the console
    // has. When there is none, it is not a number (a reply cut inside its first time stamp,
    // a proxy's page) or it is not plausible (IsPlausibleTime), the time stamp the console
    // already had stays, so the next poll asks for the same messages and none is shown
    // twice; only a console that has none yet takes 99999. True when a time stamp was
    // taken (the reply was a batch, though a broken one).
    bool RecoverLastMsgTime(const std::string& reply);
    // A reply that did not load and held no whole message. When it is a batch (it has a
    // time stamp), lastMsgTime stays where the last delivered message left it, so the
    // next poll asks for the same messages again: a reply cut short is sent again whole.
    // Only the third such reply in a row at the same lastMsgTime (a batch the server
    // breaks the same way every time) is skipped by the time stamps the walk gives: those
    // of the messages at its top up to its last broken one (one cut short after that is
    // asked for again, and may come whole), never one inside a message. A reply without a
    // time stamp leaves lastMsgTime as RecoverLastMsgTime does. True when the reply held a
    // time stamp.
    bool RecoverFromBrokenReply(const std::string& times);
    // After an error that escaped the walk of `reply`: lastMsgTime is what the console had
    // before the walk, moved on as RecoverLastMsgTime moves it by the time stamps of the
    // messages at the reply's top (DownBatchWalker::TopLevelTimes), never by one that a
    // message holds.
    void RecoverAfterError(const std::string& reply);
    // Walks one reply; false when it did not load and held no time stamp either (no batch
    // at all, such as a portal's page), or when its messages gave no time stamp that reads
    // as a number (the time stamp then stays as after such a reply): the next poll waits
    // the interval. A broken batch whose time stamp was recovered gives true: the next poll
    // follows at once.
    bool ParseToSendLiveMessage(std::string& reply);

private:
    class BatchSink;
    struct StopRequested {};

    void Execute();
    bool RecoverLastMsgTimeImpl(const std::string& reply, bool afterError, int64_t had);
    // A reply gave no time stamp: the one the console had stays; none yet becomes 99999.
    void KeepLastMsgTime(int64_t had);
    // A time stamp read from a reply: taken when it is later than the one the console has.
    void AdvanceLastMsgTime(int64_t tm);
    // A plausible time stamp was taken: the latest one moves on to it.
    void NoteTakenTime(int64_t tm);
    void PostStatus(int32_t status);
    // Tells the session object, on the GUI thread, what the server has shown of its state
    // since the relogin (ChannelHost::OnCaughtUpAfterRelogin).
    void PostCaughtUp(bool final);
    std::shared_ptr<Platform::MessageTarget> WaitForMainWindow();

    std::shared_ptr<ChannelState> channel_;
    std::shared_ptr<ChannelEnvironment> env_;
    PauseGate gate_{1};
    mutable std::mutex rateLock_;
    float rate_ = 1.0f;
    std::atomic<int64_t> lastMsgTime_{kNoLastMsgTime};
    // The latest time stamp taken in this login (kNoLastMsgTime: none), and the channel
    // clock's time when it was taken. Poll thread, and SetLastMsgTime while paused.
    std::atomic<int64_t> latestTaken_{kNoLastMsgTime};
    std::atomic<int64_t> latestTakenAt_{0};
    // lastMsgTime when the running walk began (its pass 1 advances the time stamp element
    // by element, before anything but skill lists is delivered). Poll thread only.
    std::optional<int64_t> walkFrom_;
    // Broken replies without a whole message in a row, and the lastMsgTime they came at.
    int brokenInARow_ = 0;
    int64_t brokenAt_ = 0;
    std::atomic<bool> rearmBadReport_{false};
    std::unique_ptr<Net::CurlHttpRequest> request_;
    // The last reply as the log shows it, masked once for the thread's line and the
    // batch walk's.
    MaskedText loggedReply_;
    Platform::WorkerThread thread_{"ReceivingLiveMessageAgent"};
};

}  // namespace Kestrum::Velquin
