/*
 * Exercises the in-process messaging. Payload hands back its owned object only to a Take of the
 * type it was built with. MessageQueue delivers posts in order until Quit closes it and frees what
 * is left. WorkerThread and StopSignal let a stop request wake a blocked Get or cut short a sleep.
 * ManualMessageTarget runs its handler only when Pump is called, so a SendTimeout can expire while
 * its message still waits to be handled. Tracked's live count lets each test check that every
 * dropped payload was freed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/MessageQueue.h"
#include "platform/MessageTarget.h"
#include "platform/WorkerThread.h"
#include "support/WaitLimit.h"

using namespace Kestrum::Platform;
using namespace std::chrono_literals;

namespace {
// Counts its live instances, so a test sees whether a dropped payload was freed.
struct Tracked {
    // The count is shared by every test in the binary, so a Tracked left alive by one test would
    // also show in the zero checks of the tests after it.
    static inline std::atomic<int> alive{0};
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    ~Tracked() { --alive; }
};
}  // namespace

TEST(Payload, TakesBackOnlyAsTheTypePutIn) {
    {
        Payload p(std::make_unique<Tracked>(7));
        EXPECT_EQ(Tracked::alive, 1);
        // A Take of the wrong type yields null and leaves the object in the payload, which is why
        // the Take below still gets it.
        EXPECT_EQ(p.Take<int>(), nullptr);
        auto t = p.Take<Tracked>();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->value, 7);
        // After a successful Take the payload is empty and tests false, and t owns the object
        // until the scope closes.
        EXPECT_FALSE(p);
    }
    EXPECT_EQ(Tracked::alive, 0);
    { Message m(1124, std::make_unique<Tracked>(1)); }
    EXPECT_EQ(Tracked::alive, 0) << "a message dropped unhandled frees its payload";
}

TEST(MessageQueue, DeliversInOrderAndQuitFreesTheRest) {
    MessageQueue q;
    EXPECT_TRUE(q.Post(Message(1125, std::make_unique<Tracked>(1))));
    EXPECT_TRUE(q.Post(Message(1125, std::make_unique<Tracked>(2))));
    auto m = q.Get();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->payload.Get<Tracked>()->value, 1);
    // Quit with 18 should discard the still-queued second message, refuse the post below, make Get
    // return empty and keep 18 as the exit code.
    q.Quit(18);
    EXPECT_FALSE(q.Post(Message(1125, std::make_unique<Tracked>(3))));
    EXPECT_FALSE(q.Get());
    EXPECT_EQ(q.ExitCode(), 18);
    // Only m's payload is alive here, so a count of zero after releasing it shows the queued and
    // the refused messages were both freed.
    m.reset();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(MessageQueue, QuitWakesABlockedReader) {
    WorkerThread worker("reader");
    std::atomic<bool> ended{false};
    worker.Start([&](WorkerThread& self) {
        // Get blocks while the queue is empty and returns empty only once RequestStop has quit the
        // queue, which ends this loop.
        while (self.Queue().Get()) {
        }
        ended = true;
    });
    // Gives the worker time to block in Get before the stop, so the test covers waking a waiter
    // rather than a quit seen before it waits.
    std::this_thread::sleep_for(20ms);
    worker.RequestStop();
    worker.Join();
    EXPECT_TRUE(ended);
}

TEST(StopSignal, InterruptsALongSleep) {
    WorkerThread worker("sleeper");
    std::atomic<int> result{-1};
    // SleepFor returns false when a stop cuts it short, so a result of 0 means interrupted; the
    // 70000 ms sleep would outlast the 30 s bound checked below.
    worker.Start([&](WorkerThread& self) { result = self.Stop()->SleepFor(70000) ? 1 : 0; });
    std::this_thread::sleep_for(20ms);
    auto t0 = std::chrono::steady_clock::now();
    worker.RequestStop();
    worker.Join();
    EXPECT_EQ(result, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s) << "interrupted, not slept out";
}

TEST(StopSignal, WakersAreCalledOnceOnTheStopAndNeverAfterRemoval) {
    StopSignal stop;
    int kept = 0, removed = 0;
    stop.AddWaker([&] { ++kept; });
    const auto id = stop.AddWaker([&] { ++removed; });
    stop.RemoveWaker(id);
    EXPECT_EQ(kept, 0) << "nothing is woken before the stop";
    stop.Request();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(removed, 0);
    // A waker added after the stop is called at once, so its wait cannot begin unwoken.
    int late = 0;
    // The late waker runs inside AddWaker itself, so late is already 1 before RemoveWaker runs.
    stop.RemoveWaker(stop.AddWaker([&] { ++late; }));
    EXPECT_EQ(late, 1);
}

TEST(ManualMessageTarget, SendWaitsForTheHandlerOrTimesOut) {
    std::vector<int> seen;
    ManualMessageTarget target(
        [&](Message& m) { seen.push_back(m.payload.Get<Tracked>()->value); });
    std::atomic<int> sent{-1};
    std::thread sender([&] {
        sent = target.SendTimeout(Message(1124, std::make_unique<Tracked>(5)),
                                  Kestrum::Test::WaitLimitMs(10000));
    });
    while (target.Pending() == 0) std::this_thread::yield();
    target.Pump();
    sender.join();
    EXPECT_EQ(sent, 1);

    // Nobody pumps: the send times out, yet the message is still handled later.
    EXPECT_FALSE(target.SendTimeout(Message(1124, std::make_unique<Tracked>(6)), 10));
    EXPECT_EQ(target.Pump(), 1u);
    EXPECT_EQ(seen, (std::vector<int>{5, 6}));

    // After Close, Post is refused, and the zero count shows the refused message was freed.
    target.Close();
    EXPECT_FALSE(target.Post(Message(1124, std::make_unique<Tracked>(8))));
    EXPECT_EQ(Tracked::alive, 0);
}
