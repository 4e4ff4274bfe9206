// The relogin series of a channel: a connection that goes bad, the relogin steps with
// their delays, the login runner against the simulated server, and the channel resuming.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ChannelTestSupport.h"
#include "NetFixture.h"
#include "config/ConfigModule.h"
#include "config/ServerConfig.h"
#include "net/LoginDoneEventArgs.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/SRAgentController.h"
#include "protocol/up/ConnectionStatus.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Sim::Fault;
using Kestrum::Test::ChannelRig;

namespace {

TEST(ReloginDelay, IsTheSquareTimesASecondModuloTenMinutes) {
    const std::pair<int32_t, int32_t> rows[] = {
        {1, 1000},
        {2, 4000},
        {24, 576000},
        {25, 25000},
        {26, 76000},
        {60, 0},
        {120, 0},
        {1466, 556000},
        {2147483647,
         1000 * static_cast<int32_t>((int64_t{2147483647 % 600} * (2147483647 % 600)) % 600)},
    };
    for (auto [count, delay] : rows) {
        EXPECT_EQ(SRAgentController::ReloginDelayMs(count), delay) << count;
        EXPECT_GE(SRAgentController::ReloginDelayMs(count), 0);
        EXPECT_LT(SRAgentController::ReloginDelayMs(count), 600000);
    }
}

class ReloginTest : public Kestrum::Test::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        sim_.SetPollHoldMs(50);
        sim_.SetAckByLastMsgTime(true);
        sim_.SetSessionCheck(true);
        sim_.AddSession("SID-1");
        AppConfig::ServerConfig::Instance().SetCurrentUrl(sim_.BaseUrl());
    }

    // Polls go well, then the server forgets every session: polls fail from then on.
    void LoseTheSession(ChannelRig& rig, SRAgentController& channel) {
        channel.Activate();
        ASSERT_TRUE(rig.window.PumpUntil([&] { return sim_.CountCmd(303) >= 2; }));
        sim_.ExpireSessions();
    }

    static std::vector<std::pair<int, int>> Countdowns(const Kestrum::Test::FakeHost& host) {
        std::lock_guard lock(host.mutex);
        return host.countdowns;
    }
    static std::vector<std::string> Successes(const Kestrum::Test::FakeHost& host) {
        std::lock_guard lock(host.mutex);
        return host.reloginSuccess;
    }

    // The polls made after the relogin's request.
    std::vector<Sim::RecordedRequest> PollsAfterLogin() {
        std::vector<Sim::RecordedRequest> out;
        bool after = false;
        for (auto& r : sim_.Requests()) {
            if (r.Cmd() == 301) after = true;
            if (after && r.Cmd() == 303) out.push_back(r);
        }
        return out;
    }
};

TEST_F(ReloginTest, FiveFailedPollsStartAReloginThatSucceedsAndPollingResumes) {
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl());
    LoseTheSession(rig, *channel);

    ASSERT_TRUE(rig.window.PumpUntil([&] { return Successes(rig.host).size() == 1; }));
    ASSERT_TRUE(rig.window.PumpUntil([&] { return rig.window.Statuses().size() == 2; }));
    EXPECT_EQ(rig.window.Statuses(), (std::vector<int32_t>{0, 1})) << "bad once, good once";
    EXPECT_EQ(rig.host.connectionLost, 1);
    EXPECT_EQ(Countdowns(rig.host), (std::vector<std::pair<int, int>>{{1000, 1}}));
    EXPECT_EQ(rig.events->Count("delay 1000"), 1u) << "the runner is handed the delay";
    EXPECT_EQ(channel->GetReloginCount(), 0);

    auto logins = sim_.RequestsFor(301);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Param("onir"), "1");
    EXPECT_EQ(logins[0].Param("companyID"), "c1");
    EXPECT_EQ(logins[0].Param("operatorID"), "op");
    EXPECT_FALSE(logins[0].HasParam("status")) << "the saved status 1 is the default";

    // The login's changes give the channel the new session; the operator record takes the
    // answer's ID and status; polling starts over from -1.
    EXPECT_EQ(channel->GetSessionId(), Successes(rig.host)[0]);
    EXPECT_EQ(rig.host.ownOperator, (std::vector<std::pair<std::string, int32_t>>{{"op1", 1}}));
    // Polling goes on during the relogin: a poll with the old session can still reach the
    // server after the login's request (on a loaded machine). The first poll with the new
    // session starts over from -1.
    const std::string cookie = "JSESSIONID=" + Successes(rig.host)[0];
    const auto newSessionPolls = [&] {
        std::vector<Sim::RecordedRequest> out;
        for (auto& poll : PollsAfterLogin())
            if (poll.Header("Cookie") == cookie) out.push_back(poll);
        return out;
    };
    ASSERT_TRUE(rig.window.PumpUntil([&] { return newSessionPolls().size() >= 2; }));
    EXPECT_EQ(newSessionPolls()[0].Param("lastMsgTime"), "-1");
    EXPECT_EQ(channel->GetReceivingAgent()->GetPauseCount(), 0);
}

TEST_F(ReloginTest, ARefusedReloginIsFollowedByTheNextStepWithALongerDelay) {
    ChannelRig rig;
    {
        std::lock_guard lock(rig.host.mutex);
        rig.host.identity.status = 0;  // below 1: the relogins ask for status 2
    }
    Sim::LoginReply refused;
    refused.rtp = 0;
    refused.text = "busy";
    sim_.QueueLoginReply(refused);
    Sim::LoginReply hidden;
    hidden.sta = 4;
    hidden.oid = "op7";
    sim_.QueueLoginReply(hidden);
    auto channel = rig.MakeController(sim_.BaseUrl());
    LoseTheSession(rig, *channel);

    ASSERT_TRUE(rig.window.PumpUntil([&] { return Successes(rig.host).size() == 1; }));
    EXPECT_EQ(Countdowns(rig.host), (std::vector<std::pair<int, int>>{{1000, 1}, {4000, 2}}));
    EXPECT_EQ(rig.host.connectionLost, 1) << "only the first step loses the connection";
    auto logins = sim_.RequestsFor(301);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].Param("status"), "2");
    EXPECT_EQ(logins[1].Param("status"), "2") << "later steps keep the saved status";
    EXPECT_EQ(rig.host.ownOperator, (std::vector<std::pair<std::string, int32_t>>{{"op7", 4}}));
}

TEST_F(ReloginTest, AnAnswerThatLogsNobodyInIsAFailedStep) {
    struct Row {
        const char* name;
        std::function<void(Sim::SimChatServer&, Kestrum::Test::FakeHost&)> arrange;
        size_t logins;  // requests of command 301 until the relogin succeeds
    };
    const Row rows[] = {
        {"garbage",
         [](auto& s, auto&) {
             s.AddFault({Fault::Garbage, 301, 1});
         },
         2},
        {"no answer in time",
         [](auto& s, auto&) {
             s.AddFault({Fault::Reset, 301, 1});
         },
         2},
        {"a redirect loop",
         [](auto& s, auto&) {
             Sim::LoginReply loop;
             loop.rtp = 2;
             loop.server = s.BaseUrl() + "/OperatorServer?cmd=301&again=1";
             s.QueueLoginReply(loop);
             s.QueueLoginReply(loop);
         },
         3},
        {"a redirect to an address that is not http(s)",
         [](auto& s, auto&) {
             Sim::LoginReply away;
             away.rtp = 2;
             away.server = "ftp://127.0.0.1/OperatorServer?cmd=301";
             s.QueueLoginReply(away);
         },
         2},
        {"a third redirect in a row, accepted without giving a session",
         [](auto& s, auto&) {
             for (int i = 1; i <= 3; ++i) {
                 Sim::LoginReply hop;
                 hop.rtp = 2;
                 hop.server = s.BaseUrl() + "/OperatorServer?cmd=301&hop=" + std::to_string(i);
                 s.QueueLoginReply(hop);
             }
         },
         5},
        {"a server list whose every entry refuses, after the first login",
         [](auto& s, auto& host) {
             // The session object of a first login: its channel map is not empty.
             host.controllerCount = 1;
             Sim::LoginReply list;
             list.rtp = 3;
             list.server = s.BaseUrl();
             s.QueueLoginReply(list);
             Sim::LoginReply refused;
             refused.rtp = 0;
             refused.text = "no";
             s.QueueLoginReply(refused);
         },
         3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim_.ClearRequests();
        sim_.AddSession("SID-1");
        ChannelRig rig;
        row.arrange(sim_, rig.host);
        auto channel = rig.MakeController(sim_.BaseUrl());
        LoseTheSession(rig, *channel);
        ASSERT_TRUE(rig.window.PumpUntil([&] { return Successes(rig.host).size() == 1; }));
        EXPECT_EQ(sim_.CountCmd(301), row.logins);
        EXPECT_EQ(Countdowns(rig.host), (std::vector<std::pair<int, int>>{{1000, 1}, {4000, 2}}));
        for (auto& r : sim_.Requests()) EXPECT_EQ(r.path.find("ftp"), std::string::npos);
        channel.reset();
    }
}

TEST_F(ReloginTest, FurtherReportsWhileRelogging) {
    ChannelRig rig;
    // The first step's delay (1000 ms) lasts until the second step replaces it, so that
    // the replacement always comes first; the second step's delay passes at once.
    rig.clock->HoldWorkerDelay(1000);
    auto channel = rig.MakeController(sim_.BaseUrl());
    rig.window.controllers.clear();  // the test hands the reports itself
    channel->Activate();
    // A good report does nothing; a bad one starts a step; another bad one while the first
    // is pending counts as a further failure.
    channel->OnConnectionStatus(ConnectionStatus(ConnectionStatus::kGood));
    EXPECT_EQ(channel->GetReloginCount(), 0);
    channel->OnConnectionStatus(ConnectionStatus(ConnectionStatus::kBad));
    channel->OnConnectionStatus(ConnectionStatus(ConnectionStatus::kBad));
    EXPECT_EQ(channel->GetReloginCount(), 2);
    EXPECT_EQ(Countdowns(rig.host), (std::vector<std::pair<int, int>>{{1000, 1}, {4000, 2}}));
    EXPECT_EQ(rig.host.connectionLost, 1);
    EXPECT_EQ(channel->GetReceivingAgent()->GetPauseCount(), 1);
    channel->OnConnectionStatus(ConnectionStatus(ConnectionStatus::kGood));
    EXPECT_EQ(channel->GetReceivingAgent()->GetPauseCount(), 1) << "only a relogin resumes";

    ASSERT_TRUE(rig.window.PumpUntil([&] { return !Successes(rig.host).empty(); }));
    EXPECT_EQ(channel->GetReloginCount(), 0);
    EXPECT_EQ(channel->GetReceivingAgent()->GetPauseCount(), 0) << "resumed once, not twice";
    // The second step replaced the first while it waited out its delay: one login, one
    // chain.
    EXPECT_EQ(sim_.CountCmd(301), 1u);
    EXPECT_EQ(Successes(rig.host).size(), 1u);

    // A result of a replaced relogin changes nothing.
    channel->OnConnectionStatus(ConnectionStatus(ConnectionStatus::kBad));
    channel->OnConnectionStatus(ConnectionStatus(ConnectionStatus::kBad));
    auto stale = std::make_unique<LoginDoneEventArgs>();
    stale->success = true;
    stale->sessionID = "stale";
    channel->OnReloginResult(std::move(stale));
    EXPECT_EQ(channel->GetReloginCount(), 2);
    EXPECT_EQ(Successes(rig.host).size(), 1u);
    ASSERT_TRUE(rig.window.PumpUntil([&] { return Successes(rig.host).size() == 2; }));
    EXPECT_NE(Successes(rig.host)[1], "stale");
}

// A session that fails again right after a relogin, before any good poll, still leads to
// the next relogin: the channel does not stay dead with its bad report used up.
TEST_F(ReloginTest, ASessionLostAgainRightAfterAReloginIsReloggedAgain) {
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl());
    LoseTheSession(rig, *channel);
    ASSERT_TRUE(rig.window.PumpUntil([&] { return Successes(rig.host).size() == 1; }));
    sim_.ExpireSessions();
    ASSERT_TRUE(rig.window.PumpUntil([&] { return sim_.CountCmd(301) >= 2; }));
    ASSERT_TRUE(rig.window.PumpUntil([&] { return Successes(rig.host).size() == 2; }));
    const std::vector<int32_t> statuses = rig.window.Statuses();
    EXPECT_GE(std::count(statuses.begin(), statuses.end(), ConnectionStatus::kBad), 2);
    EXPECT_EQ(channel->GetReloginCount(), 0);
}

// From each relogin on, the session object hears at every empty reply, after what the
// server sent, that the server has sent all it holds now; the first poll answered once the
// settling time has passed on the channel's clock tells it as final, and nothing follows
// until the next relogin. The empty replies before the loss tell nothing.
TEST_F(ReloginTest, AfterEachReloginTheSessionHearsOfEachEmptyReplyUntilTheSettlingTime) {
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl());
    using Told = std::vector<std::pair<std::string, bool>>;
    auto caughtUp = [&] {
        std::lock_guard lock(rig.host.mutex);
        return rig.host.caughtUp;
    };
    auto finals = [&] {
        const Told told = caughtUp();
        return std::count_if(told.begin(), told.end(), [](const auto& t) { return t.second; });
    };
    LoseTheSession(rig, *channel);
    sim_.QueueMessage(R"(<m tp="813" tm="5000" fid="v1">back</m>)");
    ASSERT_TRUE(rig.window.PumpUntil([&] { return !caughtUp().empty(); }));
    const auto downs = rig.window.Downs();
    ASSERT_EQ(downs.size(), 1u) << "the server's message came first";
    EXPECT_EQ(downs[0].tm, 5000);
    ASSERT_TRUE(rig.window.PumpUntil([&] { return finals() == 1; }));
    const size_t polls = sim_.CountCmd(303);
    ASSERT_TRUE(rig.window.PumpUntil([&] { return sim_.CountCmd(303) >= polls + 3; }));
    rig.window.PumpFor(100);
    const Told first = caughtUp();
    ASSERT_GE(first.size(), 2u) << "several empty replies before the settling time";
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], std::make_pair(channel->GetBaseUrl(), i + 1 == first.size())) << i;

    sim_.ExpireSessions();
    ASSERT_TRUE(rig.window.PumpUntil([&] { return Successes(rig.host).size() == 2; }));
    ASSERT_TRUE(rig.window.PumpUntil([&] { return finals() == 2; }));
    const size_t later = sim_.CountCmd(303);
    ASSERT_TRUE(rig.window.PumpUntil([&] { return sim_.CountCmd(303) >= later + 3; }));
    rig.window.PumpFor(100);
    const Told both = caughtUp();
    EXPECT_EQ(finals(), 2);
    ASSERT_GT(both.size(), first.size() + 1);
    EXPECT_FALSE(both[first.size()].second) << "the next relogin starts over";
    EXPECT_TRUE(both.back().second);
}

// Stop ends relogging: a relogin waiting out its delay never reaches the server.
TEST_F(ReloginTest, StopEndsAReloginInProgress) {
    ChannelRig rig;
    rig.clock->HoldWorkerDelay(1000);  // the step is still in its delay when Stop comes
    auto channel = rig.MakeController(sim_.BaseUrl());
    rig.window.controllers.clear();
    channel->OnConnectionStatus(ConnectionStatus(ConnectionStatus::kBad));
    channel->Stop();
    channel->OnConnectionStatus(ConnectionStatus(ConnectionStatus::kBad));
    rig.window.PumpFor(1500);
    EXPECT_EQ(sim_.CountCmd(301), 0u);
    EXPECT_TRUE(Successes(rig.host).empty());
    EXPECT_EQ(channel->GetReloginCount(), 0);
}

TEST_F(ReloginTest, AReloginStillPendingNeverReachesADestroyedChannel) {
    ChannelRig rig;
    sim_.AddFault({Fault::Delay, 301, 1, 300});
    auto channel = rig.MakeController(sim_.BaseUrl());
    rig.window.controllers.clear();
    channel->OnConnectionStatus(ConnectionStatus(ConnectionStatus::kBad));
    ASSERT_TRUE(sim_.WaitForCmd(301, 1, Kestrum::Test::WaitLimitMs(5000)));
    rig.window.controllers.clear();
    channel.reset();
    rig.window.PumpFor(500);
    EXPECT_TRUE(Successes(rig.host).empty());
}

}  // namespace
