#pragma once
// Fixtures of the session tests: a fake channel, a fake clock, an event recorder, the
// recording dialogs installed for a test, and the scripted server that feeds XML batches
// through the real batch walk into the session's message handler.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/AgentChannel.h"
#include "platform/Dialogs.h"
#include "protocol/up/LMUpMessage.h"
#include "session/BusinessAgent.h"
#include "session/SessionClock.h"
#include "session/SessionEvents.h"
#include "support/TestSupport.h"

namespace Kestrum::Test {

// A channel without threads: records what the session posts and does.
class FakeChannel : public Velquin::AgentChannel {
public:
    explicit FakeChannel(std::string baseUrl = "http://fake.example", std::string sessionId = "S")
        : baseUrl_(std::move(baseUrl)), sessionId_(std::move(sessionId)) {}

    bool PostCommand(std::unique_ptr<Velquin::LMUpMessage> command) override;
    std::string GetBaseUrl() const override { return baseUrl_; }
    void SetBaseUrl(std::string url) override { baseUrl_ = std::move(url); }
    std::string GetSessionId() const override { return sessionId_; }
    void SetSessionId(std::string id) override { sessionId_ = std::move(id); }
    void Activate() override { ++activations; }
    void Deactivate() override { ++deactivations; }
    void Stop() override { ++stops; }
    bool SendingEnded() const override { return stops > 0 && sendingEnds; }
    void SetPollRate(float rate) override { pollRates.push_back(rate); }

    // The codes of the commands posted so far, in order.
    std::vector<int32_t> PostedCodes() const;
    // Hands every posted command back to the session as its result, oldest first.
    void AnswerAll(Velquin::BusinessAgent& agent, int32_t result);
    // Hands the oldest posted command back with `result`; false when none waits.
    bool AnswerNext(Velquin::BusinessAgent& agent, int32_t result);

    std::vector<std::unique_ptr<Velquin::LMUpMessage>> posted;
    int activations = 0;
    int deactivations = 0;
    int stops = 0;
    std::vector<float> pollRates;
    bool accepts = true;      // false: PostCommand fails
    bool sendingEnds = true;  // false: a stop never ends the sending

private:
    std::string baseUrl_;
    std::string sessionId_;
};

// Puts a fake channel into the session's map under its base URL; returns it.
FakeChannel* AddFakeChannel(Velquin::BusinessAgent& agent, const std::string& baseUrl,
                            bool main = false);

// A clock that stands still until the test moves it; local time is UTC+8 unless set.
class FakeClock : public Velquin::SessionClock {
public:
    int64_t NowMs() const override { return now; }
    int64_t TickMs() const override { return tick; }
    int64_t LocalOffsetSeconds(int64_t) const override { return offsetSeconds; }
    void Advance(int64_t ms) {
        now += ms;
        tick += ms;
    }
    int64_t now = 0;
    int64_t tick = 1000;
    int64_t offsetSeconds = 28800;
};

// Binds the session's events (all, or only those named) and records each raise as
// "Name(arg, arg)" in order: a visitor shows as its ID, an operator as "op:" + its ID, a
// phone visitor as "ph:" + its number, other objects as "obj" (or "null").
class EventRecorder {
public:
    explicit EventRecorder(Velquin::SessionEvents& events, std::set<std::string> only = {});

    // Runs `action` after recording each raise of the event (a listener with effects).
    void Then(const std::string& name, std::function<void()> action) {
        actions_[name] = std::move(action);
    }
    // The recorded raises whose name is in `names` (all when empty).
    std::vector<std::string> Only(const std::set<std::string>& names) const;
    void Clear() { calls.clear(); }

    std::vector<std::string> calls;

private:
    template <class... Args>
    void Record(Util::Event<Args...>& event, const char* name);
    bool Wanted(const char* name) const { return only_.empty() || only_.count(name) != 0; }

    std::set<std::string> only_;
    std::map<std::string, std::function<void()>> actions_;
    Util::EventBinding binding_;
};

// Installs recording dialogs for a test and removes them at its end.
class ScopedRecordingDialogs {
public:
    ScopedRecordingDialogs();
    ~ScopedRecordingDialogs();
    Platform::RecordingDialogs& operator*() const { return *dialogs_; }
    Platform::RecordingDialogs* operator->() const { return dialogs_; }

private:
    Platform::RecordingDialogs* dialogs_;
};

// The scripted server: an XML batch (the long poll's reply) goes through the real batch
// walk, and every message it makes reaches the session's message handler in delivery
// order, stamped with `serverUrl`. Returns the type codes delivered.
std::vector<int32_t> FeedBatch(Velquin::BusinessAgent& agent, std::string xml,
                               const std::string& serverUrl = "http://fake.example");

// A session object in a temporary program folder, on a fake clock, with one fake channel
// under kServer as its main channel.
class SessionFixture : public ::testing::Test {
protected:
    static constexpr const char* kServer = "http://a.example/velquin";

    void SetUp() override;
    void TearDown() override;

    // A new visitor in the session's map, optionally in a state (set without events).
    Velquin::Visitor* MakeVisitor(const std::string& id, int32_t state = -1);
    // Gives the visitor an open chat held by `op` (null: none).
    Velquin::ChattingActivity* OpenChat(Velquin::Visitor& visitor, Velquin::Operator* op = nullptr);
    // A colleague in the session's operator map.
    Velquin::Operator* MakeOperator(const std::string& id, int32_t status = 0);
    // Logs the own operator in as `id` (in the map), with or without the right to take chats.
    Velquin::Operator* LogIn(const std::string& id, bool mayTakeChats, bool admin = false);

    std::unique_ptr<TempProgramFolder> folder;
    std::shared_ptr<FakeClock> clock;
    std::unique_ptr<Velquin::BusinessAgent> agent;
    FakeChannel* channel = nullptr;
};

}  // namespace Kestrum::Test
