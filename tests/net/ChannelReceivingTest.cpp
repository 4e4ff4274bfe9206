// The long poll of a channel and the delivery of its batches to the main window, against
// the simulated chat server, with a test window on the GUI side.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ChannelTestSupport.h"
#include "NetFixture.h"
#include "net/ChannelState.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/SRAgentController.h"
#include "platform/Tick.h"
#include "sim/SimBrokenElements.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Sim::Fault;
using Kestrum::Test::ChannelRig;
using Kestrum::Test::PollTimeline;

namespace {

class ReceivingTest : public Kestrum::Test::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        sim_.SetPollHoldMs(100);
        // A poll cut short when a channel is destroyed must not take messages queued for
        // the next one with it.
        sim_.SetAckByLastMsgTime(true);
    }

    // The polls the server received, in order: those of the session NewSession made last,
    // once it has made one (a channel of an earlier row may still send one as it stops).
    std::vector<Kestrum::Sim::RecordedRequest> Polls() const {
        std::vector<Kestrum::Sim::RecordedRequest> polls = sim_.RequestsFor(303);
        if (!session_.empty())
            std::erase_if(polls, [&](const Kestrum::Sim::RecordedRequest& r) {
                return r.Header("Cookie") != "JSESSIONID=" + session_;
            });
        return polls;
    }
    // The lastMsgTime of each of those polls.
    std::vector<std::string> PollTimes() const {
        std::vector<std::string> out;
        for (auto& r : Polls()) out.push_back(r.Param("lastMsgTime"));
        return out;
    }

    // Whether a poll of that session asked for the messages after `tm` (or a later time
    // stamp): the walk of every reply that carried messages up to `tm` is over, pauses
    // included, and a server in ack mode has let go of them.
    bool AskedAfter(int64_t tm) const {
        for (const auto& t : PollTimes()) {
            try {
                if (std::stoll(t) >= tm) return true;
            } catch (...) {
            }
        }
        return false;
    }

    // What the channel sends its messages to, made from the test window's target.
    using Window = std::function<std::shared_ptr<Platform::MessageTarget>(
        std::shared_ptr<Platform::ManualMessageTarget>)>;

    // A session of its own for the next channel: the polls the test reads (Polls) are its.
    std::string NewSession() {
        session_ = "SID-P" + std::to_string(++sessions_);
        return session_;
    }

    // What the polls of one session asked after, by how many polls its channel had taken in
    // when the server received each: Times()[k] is the lastMsgTime of the polls received after
    // k of them loaded. A poll that failed leaves the channel's time stamp as it was, so the
    // poll after it asks the same and adds nothing: what a test reads here is the same whether
    // or not a poll failed on the way (a loaded machine, a fault of the server).
    class AskedTimes {
    public:
        void Add(size_t loaded, std::string time) {
            std::lock_guard lock(mutex_);
            if (loaded < times_.size())
                kept_ = kept_ && times_[loaded] == time;
            else
                times_.push_back(std::move(time));
        }
        std::vector<std::string> Times() const {
            std::lock_guard lock(mutex_);
            return times_;
        }
        // Whether every poll after one that failed asked what that one did.
        bool Kept() const {
            std::lock_guard lock(mutex_);
            return kept_;
        }

    private:
        mutable std::mutex mutex_;
        std::vector<std::string> times_;
        bool kept_ = true;
    };

    // How many polls of the channel whose tries `log` records have loaded.
    static size_t LoadedPolls(const Kestrum::Test::EventLog& log) {
        size_t n = 0;
        for (const auto& e : log.Matching("try receiving ")) n += e.back() == '1';
        return n;
    }

    // Follows the polls of session `sid` on `sim`, whose channel records its tries in `log`:
    // what each asked after (AskedTimes) and, when `replies` are given, the answer to each:
    // the next reply the channel has not taken in (`replies[k]` once k of its polls have
    // loaded; none left: the server's own answer, held, then empty). A reply lost to a poll
    // that failed goes to the poll after it; a poll of another session (one that a channel of
    // an earlier row sent as it stopped) takes none and is not counted. The channel records a
    // try before it sends the next poll, so the count is whole when the server has a poll,
    // however late the test's thread runs. Until StopFollowing.
    static std::shared_ptr<const AskedTimes> FollowPolls(
        Kestrum::Sim::SimChatServer& sim, const std::string& sid,
        std::shared_ptr<const Kestrum::Test::EventLog> log, std::vector<std::string> replies = {}) {
        auto asked = std::make_shared<AskedTimes>();
        // The server calls the observer for one request at a time.
        sim.SetRequestObserver(
            [&sim, asked, log = std::move(log), replies = std::move(replies),
             cookie = "JSESSIONID=" + sid](const Kestrum::Sim::RecordedRequest& r) {
                if (r.Cmd() != 303 || r.Header("Cookie") != cookie) return;
                const size_t loaded = LoadedPolls(*log);
                asked->Add(loaded, r.Param("lastMsgTime"));
                if (replies.empty()) return;
                if (loaded < replies.size())
                    sim.SetAnswer(303, replies[loaded]);
                else
                    sim.ClearAnswer(303);
            });
        return asked;
    }
    static void StopFollowing(Kestrum::Sim::SimChatServer& sim) {
        sim.SetRequestObserver(nullptr);  // waits for a call in progress
        sim.ClearAnswer(303);
    }

    // What reached the window from a channel, and what its polls asked after (AskedTimes).
    struct Polled {
        std::vector<Kestrum::Test::TestWindow::Down> downs;
        std::vector<std::string> times;
    };

    // A channel whose first poll to load gets `reply` (the console holding `lastMsgTime` when
    // one is given) and whose later polls get nothing, until the server has a poll after
    // `polls` - 1 of them loaded: what reached the window (through `window` when one is
    // given).
    Polled PollReply(const std::string& reply, std::optional<int64_t> lastMsgTime = std::nullopt,
                     size_t polls = 2, const Window& window = {}) {
        const std::string sid = NewSession();
        ChannelRig rig;
        if (window) rig.env->mainWindow->Set(window(rig.window.target));
        const auto asked = FollowPolls(sim_, sid, rig.events, {reply});
        auto channel = rig.MakeController(sim_.BaseUrl(), sid);
        if (lastMsgTime) channel->GetReceivingAgent()->SetLastMsgTime(*lastMsgTime);
        channel->Activate();
        EXPECT_TRUE(rig.window.PumpUntil([&] { return asked->Times().size() >= polls; }));
        rig.window.PumpFor(20);  // what the last reply posted is in the window's queue already
        channel->Stop();
        StopFollowing(sim_);
        EXPECT_TRUE(asked->Kept()) << "a failed poll keeps the time stamp";
        return {rig.window.Downs(), asked->Times()};
    }

    // The first of a thousand time stamps of the row that asks for them, above those of
    // every row before it. The rows of a test share the server's queue, whose messages stay
    // until a poll asks after them: a poll that an earlier row's channel sent as it stopped,
    // reaching the server late, asks after none of a later row's messages and so cannot take
    // them off the queue unseen.
    int64_t RowTimeStamps() { return 1000 * ++rows_; }

    // A channel whose polls the server answers from its queue, which holds the messages of
    // `batch` (time stamps from RowTimeStamps), until the server has a poll after two of the
    // channel's polls loaded (the batch's and the one after it): what reached the window.
    Polled PollQueued(const std::vector<std::string>& batch) {
        sim_.QueueMessages(batch);
        const std::string sid = NewSession();
        ChannelRig rig;
        const auto asked = FollowPolls(sim_, sid, rig.events);
        auto channel = rig.MakeController(sim_.BaseUrl(), sid);
        channel->Activate();
        EXPECT_TRUE(rig.window.PumpUntil([&] { return asked->Times().size() >= 3; }));
        channel->Stop();
        StopFollowing(sim_);
        sim_.DropQueuedMessages();
        EXPECT_TRUE(asked->Kept()) << "a failed poll keeps the time stamp";
        return {rig.window.Downs(), asked->Times()};
    }

    static std::vector<int32_t> Codes(const std::vector<Kestrum::Test::TestWindow::Down>& downs) {
        std::vector<int32_t> out;
        for (auto& d : downs) out.push_back(d.tp);
        return out;
    }

    int sessions_ = 0;
    std::string session_;
    int64_t rows_ = 0;
};

TEST_F(ReceivingTest, AMixedBatchGoesOutInCodeOrderAndTheNextPollAsksAfterItsLastTm) {
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl());
    sim_.QueueMessage(R"(<m tp="813" tm="5" fid="a"/>)");
    sim_.QueueMessage(R"(<m tp="802" tm="6" stm="1" vid="v"/>)");
    sim_.QueueMessage(R"(<m tp="813" tm="7" fid="b"/>)");
    sim_.QueueMessage(R"(<m tp="999" tm="8"/>)");
    sim_.QueueMessage(R"(<m tp="852" tm="9"><s id="s1" sta="1"/></m>)");
    channel->Activate();

    ASSERT_TRUE(rig.window.PumpUntil([&] { return rig.window.Downs().size() >= 4; }));
    ASSERT_TRUE(sim_.WaitForCmd(303, 2, Kestrum::Test::WaitLimitMs(5000)));
    const auto downs = rig.window.Downs();
    // The skill list at once, then by ascending code: the group of 802s, then the chat
    // lines in their own order; the unknown code is dropped.
    EXPECT_EQ(Codes(downs), (std::vector<int32_t>{852, 802, 813, 813}));
    EXPECT_EQ(downs[2].detail, "a");
    EXPECT_EQ(downs[3].detail, "b");
    EXPECT_EQ(downs[0].serverUrl, "") << "the skill list goes out without the server URL";
    EXPECT_EQ(downs[1].serverUrl, sim_.BaseUrl());
    EXPECT_EQ(downs[2].serverUrl, sim_.BaseUrl());
    const auto times = PollTimes();
    EXPECT_EQ(times[0], "-1");
    EXPECT_EQ(times[1], "9") << "the tm of the batch's last element, whatever its code";
    EXPECT_EQ(sim_.RequestsFor(303)[0].Header("Cookie"), "JSESSIONID=SID-1");
    EXPECT_EQ(sim_.RequestsFor(303)[0].query, "cmd=303&lastMsgTime=-1") << "no &tm";
}

TEST_F(ReceivingTest, NothingIsDeliveredBeforeTheMainWindowExists) {
    ChannelRig rig;
    rig.env->mainWindow->Reset();
    auto channel = rig.MakeController(sim_.BaseUrl());
    sim_.QueueMessage(R"(<m tp="813" tm="5" fid="a"/>)");
    channel->Activate();
    ASSERT_TRUE(sim_.WaitForCmd(303, 1, Kestrum::Test::WaitLimitMs(5000)));
    rig.window.PumpFor(200);
    EXPECT_TRUE(rig.window.Downs().empty());
    EXPECT_EQ(sim_.CountCmd(303), 1u) << "the thread waits with the batch in hand";
    rig.env->mainWindow->Set(rig.window.target);
    ASSERT_TRUE(rig.window.PumpUntil([&] { return rig.window.Downs().size() == 1; }));
}

TEST_F(ReceivingTest, WaitsBetweenPollsFollowTheirOutcome) {
    struct Row {
        const char* name;
        int failures;  // polls the server fails first; then it answers empty
        std::vector<std::string> timeline;
        std::vector<int32_t> statuses;
    };
    const std::string s2 = "sleep 2000", s4 = "sleep 4000";
    const Row rows[] = {
        {"empty replies: three polls at once, then one interval before each",
         0,
         {"poll", "poll", "poll", s2, "poll", s2, "poll"},
         {}},
        {"four failures and a success report nothing",
         4,
         {"fail", "fail", "fail", s2, "fail", s2, "poll", s2, "poll"},
         {}},
        {"the fifth failure reports bad once; then three intervals after each failure",
         7,
         {"fail", "fail", "fail", s2, "fail", s2, "fail", s4, s2, "fail", s4, s2, "fail", s4, s2,
          "poll", s2, "poll"},
         {0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A server of the row's own: a poll that the previous row's channel sent as it
        // stopped reaches only that row's server, however late, and cannot take one of this
        // row's faults.
        Kestrum::Sim::SimChatServer sim;
        ASSERT_TRUE(sim.Start());
        sim.SetPollHoldMs(0);
        if (row.failures) sim.AddFault({Fault::Status500, 303, row.failures});
        ChannelRig rig;
        auto channel = rig.MakeController(sim.BaseUrl());
        rig.window.controllers.clear();  // no relogin here: only the reports are watched
        channel->Activate();
        ASSERT_TRUE(rig.window.PumpUntil([&] {
            return PollTimeline(*rig.events, row.timeline.size()).size() == row.timeline.size();
        }));
        channel->Stop();
        rig.window.PumpUntil([&] { return rig.window.Statuses().size() >= row.statuses.size(); },
                             2000);
        EXPECT_EQ(PollTimeline(*rig.events, row.timeline.size()), row.timeline);
        EXPECT_EQ(rig.window.Statuses(), row.statuses);
    }
}

// A reply that is no batch at all (a proxy's or portal's page answered with 200) is not
// polled for again at once, as a batch is; a reply over the size limit is a failed poll.
TEST_F(ReceivingTest, APageThatIsNoBatchOrTooLongIsNotPolledForAgainAtOnce) {
    struct Row {
        const char* name;
        std::string reply;
        std::vector<std::string> timeline;
    };
    const std::string s2 = "sleep 2000";
    const Row rows[] = {
        {"a page",
         "<html><body>Please log in to the network</body></html>",
         {"poll", "poll", "poll", s2, "poll", s2, "poll"}},
        {"a reply over the limit",
         std::string(ReceivingLiveMessageAgent::kMaxReplyBytes + 1, ' '),
         {"fail", "fail", "fail", s2, "fail"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Kestrum::Test::ExpectPollTimeline(sim_, row.reply, row.timeline);
    }
}

TEST_F(ReceivingTest, TheIntervalIsTheBaseDividedByTheRate) {
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl());
    ReceivingLiveMessageAgent& agent = *channel->GetReceivingAgent();
    struct Row {
        float rate;
        int32_t chats;  // -1: no own operator record
        int interval;
    };
    const Row rows[] = {{1.0f, 1, 2000}, {1.0f, 0, 5000},  {0.5f, 0, 10000},
                        {0.5f, 3, 4000}, {1.0f, -1, 2000}, {0.3f, 1, 6666}};
    for (const auto& row : rows) {
        agent.SetPollRate(row.rate);
        rig.host.chatCount = row.chats;
        EXPECT_EQ(agent.GetPollIntervalMs(), row.interval) << row.rate << " " << row.chats;
    }
    agent.SetPollRate(1.0f);
    agent.SetPollRate(0.0f);
    agent.SetPollRate(-2.0f);
    EXPECT_EQ(agent.GetPollRate(), 1.0f) << "a rate not above 0 is refused";
}

TEST_F(ReceivingTest, PausesAreCountedAndTakeEffectBeforeTheNextPoll) {
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl());
    ReceivingLiveMessageAgent& agent = *channel->GetReceivingAgent();
    EXPECT_EQ(agent.GetPauseCount(), 1) << "made paused";
    rig.window.PumpFor(150);
    EXPECT_EQ(sim_.CountCmd(303), 0u);
    agent.Deactivate();
    agent.Activate();
    rig.window.PumpFor(150);
    EXPECT_EQ(sim_.CountCmd(303), 0u) << "two pauses need two lifts";
    agent.Activate();
    ASSERT_TRUE(sim_.WaitForCmd(303, 1, Kestrum::Test::WaitLimitMs(5000)));
    agent.Activate();
    EXPECT_EQ(agent.GetPauseCount(), 0) << "a lift without a pause does nothing";
    agent.Deactivate();
    EXPECT_EQ(agent.GetPauseCount(), 1);
    // A poll in flight ends (the server holds 100 ms).
    rig.window.PumpFor(Kestrum::Test::WaitLimitMs(300));
    const size_t polls = sim_.CountCmd(303);
    rig.window.PumpFor(300);
    EXPECT_EQ(sim_.CountCmd(303), polls) << "paused at the top of the loop";
}

TEST_F(ReceivingTest, ABusyMainWindowGetsAPauseAfterHalfASecondOfOneByOneMessages) {
    struct Row {
        const char* name;
        // No two of a group code (each reaches the window as one message); the last one
        // carries the row's latest time stamp.
        std::vector<std::string> elements;
        int64_t handlingMs;  // the main window's time per message
        size_t pauses;
    };
    // The rows share the server's queue, whose messages stay until a poll asks after them:
    // each row's time stamps lie after those of every row before it, so that a poll an
    // earlier row's channel sent as it stopped, reaching the server late, asks after none of
    // them (it would take them off the queue unseen).
    const Row rows[] = {
        {"499 ms in all: no pause", {R"(<m tp="813" tm="1" fid="a"/>)"}, 499, 0},
        {"500 ms: one pause", {R"(<m tp="813" tm="2" fid="a"/>)"}, 500, 1},
        {"250 ms each: a pause after every second message",
         {R"(<m tp="813" tm="3" fid="a"/>)", R"(<m tp="813" tm="4" fid="b"/>)",
          R"(<m tp="813" tm="5" fid="c"/>)", R"(<m tp="813" tm="6" fid="d"/>)"},
         250,
         2},
        {"group codes alone never pause",
         {R"(<m tp="802" tm="7" stm="1" vid="v"/>)", R"(<m tp="868" tm="8"/>)"},
         1000,
         0},
        {"the time of a group counts at the next one-by-one message",
         {R"(<m tp="802" tm="9" stm="1" vid="v"/>)", R"(<m tp="813" tm="10" fid="a"/>)"},
         400,
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string& lastElement = row.elements.back();
        const int64_t lastTm = std::stoll(lastElement.substr(lastElement.find(" tm=\"") + 5));
        sim_.ClearRequests();
        ChannelRig rig;
        rig.clock->SetFrozen(true);  // only the window's handling time counts
        // Every timed send lasts until the window has handled the message, however late the
        // test's thread pumps: a send given up on would leave its handling time uncounted.
        rig.env->sendTimeoutMs = Kestrum::Test::WaitLimitMs(30000);
        rig.window.onDown = [&](const Kestrum::Test::TestWindow::Down&) {
            rig.clock->Advance(row.handlingMs);
        };
        auto channel = rig.MakeController(sim_.BaseUrl(), NewSession());
        for (auto& e : row.elements) sim_.QueueMessage(e);
        channel->Activate();
        // Until a poll asks after the row's last message, not for a number of polls: a poll
        // that failed on a loaded machine (its messages then come with a later one) would
        // end the row before its messages were delivered, and leave them queued for the
        // next row's first poll. The walk that delivered them, with its pauses, is over
        // then, and no later poll has any message to deliver.
        ASSERT_TRUE(rig.window.PumpUntil([&] { return AskedAfter(lastTm); }));
        channel->Stop();
        sim_.DropQueuedMessages();
        EXPECT_EQ(rig.window.Downs().size(), row.elements.size()) << "each message once";
        EXPECT_EQ(rig.events->Count("sleep 600"), row.pauses);
    }
}

TEST_F(ReceivingTest, AMainWindowSlowerThanTheSendTimeOutStillGetsEveryMessageOnce) {
    ChannelRig rig;
    rig.env->sendTimeoutMs = 200;
    auto channel = rig.MakeController(sim_.BaseUrl());
    for (int i = 1; i <= 3; ++i)
        sim_.QueueMessage("<m tp=\"813\" tm=\"" + std::to_string(i) + "\" fid=\"v" +
                          std::to_string(i) + "\"/>");
    channel->Activate();
    // The window handles nothing for a while: each send gives up after 200 ms and the
    // thread goes on; the time-outs count towards the pause (3 × 200 ms ≥ 500 ms).
    ASSERT_TRUE(sim_.WaitForCmd(303, 2, Kestrum::Test::WaitLimitMs(5000)));
    EXPECT_EQ(rig.window.target->Pending(), 3u);
    EXPECT_GE(rig.events->Count("sleep 600"), 1u);
    rig.window.PumpFor(100);
    const auto downs = rig.window.Downs();
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].detail, "v1");
    EXPECT_EQ(downs[2].detail, "v3");
}

TEST_F(ReceivingTest, BadRepliesAreHandledAsTheirKindRequires) {
    struct Row {
        const char* name;
        std::string reply;     // the whole body of one poll
        std::string nextTime;  // lastMsgTime of the next poll
        std::vector<int32_t> delivered;
    };
    const Row rows[] = {
        {"not XML at all", "<<\x01 garbage", "99999", {}},
        {"an HTML error page", "<html><body>Service Unavailable</body></html>", "99999", {}},
        {"a batch cut inside its last message: the whole ones are delivered, and the next "
         "poll asks from the last of them",
         R"(<msgs><m tp="813" tm="41" fid="a"/><m tp="813" tm="42" fid="b"/><m tp="813" tm="43")",
         "42",
         {813, 813}},
        {"a batch cut inside its child markup",
         R"(<msgs><m tp="813" tm="41" fid="a"><b>x</b></m><m tp="813" tm="42" fid="b"><b>y)",
         "41",
         {813}},
        {"a batch cut inside its only message: asked for again from the same time",
         R"(<msgs><m tp="813" tm="41" fid="a")",
         "-1",
         {}},
        {"unknown codes and 845 are dropped, the rest delivered",
         R"(<r><m tp="845" tm="1"/><m tp="4242" tm="2"/><m tp="813" tm="3" fid="a"/></r>)",
         "3",
         {813}},
        {"an element whose class fails is dropped alone",
         R"(<r><m tp="820" tm="1" lev="1" ptm="1"><![CDATA[x]]></m><m tp="813" tm="2" fid="a"/></r>)",
         "2",
         {813}},
        {"an entity the parser does not know is repaired",
         R"(<r><m tp="813" tm="5" fid="a">caf&eacute;</m></r>)",
         "5",
         {813}},
        {"a root without messages", "<r/>", "-1", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [downs, times] = PollReply(row.reply);
        ASSERT_GE(times.size(), 2u);
        EXPECT_EQ(times[1], row.nextTime);
        EXPECT_EQ(Codes(downs), row.delivered);
    }
}

// A reply that yields no time stamp leaves the one the console had: a server that answers
// everything after the asked time would otherwise send its whole log again, and every line
// shown so far would show again.
TEST_F(ReceivingTest, AReplyWithoutATimeStampAsksAgainFromTheTimeAlreadyHad) {
    const std::pair<const char*, std::string> rows[] = {
        {"cut inside the first message's time stamp", R"(<msgs><m tp="813" tm="5)"},
        {"a proxy's page", "<html><body>Bad Gateway</body></html>"},
        {"a time stamp that is no number", R"(<msgs><m tp="813" tm="7x" fid="b"/></msgs>)"},
    };
    for (const auto& [name, reply] : rows) {
        SCOPED_TRACE(name);
        const auto [downs, times] = PollReply(reply, 50);
        ASSERT_GE(times.size(), 2u);
        EXPECT_EQ(times[1], "50");
        EXPECT_TRUE(downs.empty());
    }
}

// An element that cannot be read (a time stamp or code that is no number, none at all, a
// time stamp no message can carry, a node that is no message, a message broken inside) is
// skipped alone: every other message of the batch is shown, and the next poll asks after
// the last time stamp that could be read.
TEST_F(ReceivingTest, AnUnreadableElementIsSkippedAndTheRestOfItsBatchDelivered) {
    struct Row {
        const char* name;
        std::string reply;
        std::string nextTime;
        std::vector<std::string> lines;  // fid of the chat lines shown, in order
        std::vector<int32_t> delivered;
    };
    const Row rows[] = {
        {"a time stamp that is no number among good ones",
         R"(<r><m tp="813" tm="10" fid="a"/><m tp="813" tm="12x4" fid="b"/>)"
         R"(<m tp="813" tm="12" fid="c"/></r>)",
         "12",
         {"a", "c"},
         {813, 813}},
        {"a last element without a time stamp",
         R"(<r><m tp="813" tm="10" fid="a"/><m tp="813" tm="11" fid="b"/><m tp="999" vid="x"/></r>)",
         "11",
         {"a", "b"},
         {813, 813}},
        {"a last element whose time stamp is no number",
         R"(<r><m tp="852" tm="1"/><m tp="813" tm="60" fid="a"/><m tp="813" tm="x" fid="b"/></r>)",
         "60",
         {"a"},
         {852, 813}},
        {"an element without a code is no message and gives no time stamp",
         R"(<r><m tp="813" tm="10" fid="a"/><m tm="11"/></r>)",
         "10",
         {"a"},
         {813}},
        {"a comment among the messages",
         R"(<r><m tp="813" tm="7" fid="a"/><!--c--><m tp="813" tm="8" fid="b"/></r>)",
         "8",
         {"a", "b"},
         {813, 813}},
        {"a skill list that fails",
         R"(<r><m tp="813" tm="1" fid="a"/><m tp="852" tm="2"><s sta="?"/></m></r>)",
         "2",
         {"a"},
         {813}},
        {"a message broken inside among whole ones",
         R"(<msgs><m tp="813" tm="41" fid="a"/><m tp="813" tm="42" fid="b"/>)"
         R"(<m tp="813" tm="43" fid="c">an <b>unclosed tag</m><m tp="813" tm="44" fid="d"/>)"
         R"(<m tp="813" tm="45" fid="e"/><m tp="813" tm="46" fid="f"/>)"
         R"(<m tp="813" tm="47" fid="g"/><m tp="813" tm="48" fid="h">last</m></msgs>)",
         "48",
         {"a", "b", "d", "e", "f", "g", "h"},
         {813, 813, 813, 813, 813, 813, 813}},
        {"a message broken inside, then whole ones, then one the reply ends inside of",
         R"(<msgs><m tp="813" tm="41" fid="a"><i></m><m tp="813" tm="42" fid="b"/>)"
         R"(<m tp="813" tm="43" fid="c">x <b>y</b)",
         "42",
         {"b"},
         {813}},
        {"the largest time stamp there is",
         R"(<r><m tp="813" tm="10" fid="a"/><m tp="813" tm="9223372036854775807" fid="b"/>)"
         R"(<m tp="813" tm="12" fid="c"/></r>)",
         "12",
         {"a", "c"},
         {813, 813}},
        {"a time stamp more than a day after the one before",
         R"(<r><m tp="813" tm="1700000000000" fid="a"/><m tp="813" tm="1700090000000" fid="b"/>)"
         R"(<m tp="813" tm="1700086000000" fid="c"/></r>)",
         "1700086000000",
         {"a", "c"},
         {813, 813}},
        {"a first time stamp after the year 9999",
         R"(<r><m tp="813" tm="253402300800000" fid="a"/><m tp="813" tm="5" fid="b"/></r>)",
         "5",
         {"b"},
         {813}},
        {"a visitor detail that fails, in a group with a good one",
         R"(<r><m tp="802" tm="1" stm="1" vid="v"/><m tp="802" tm="2" vid="w"/>)"
         R"(<m tp="813" tm="3" fid="a"/></r>)",
         "3",
         {"a"},
         {802, 813}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [downs, times] = PollReply(row.reply);
        ASSERT_GE(times.size(), 2u);
        EXPECT_EQ(times[1], row.nextTime);
        EXPECT_EQ(Codes(downs), row.delivered);
        std::vector<std::string> lines;
        for (const auto& d : downs)
            if (d.tp == 813) lines.push_back(d.detail);
        EXPECT_EQ(lines, row.lines);
    }
}

// Within one login the time stamp a poll asks after never goes back, whatever time stamps
// a reply carries: a server that answers everything after the asked time would otherwise
// send its log again, and every line in it would show twice.
TEST_F(ReceivingTest, ThePollsTimeStampNeverGoesBackWithinALogin) {
    struct Row {
        const char* name;
        std::string reply;
        std::string nextTime;
        std::vector<int32_t> delivered;
    };
    const Row rows[] = {
        {"a batch whose last element carries 0",
         R"(<r><m tp="813" tm="60" fid="a"/><m tp="813" tm="0" fid="b"/></r>)",
         "60",
         {813, 813}},
        {"a batch whose last element carries -1",
         R"(<r><m tp="813" tm="60" fid="a"/><m tp="802" tm="-1" stm="1" vid="v"/></r>)",
         "60",
         {802, 813}},
        {"a batch that lies wholly before the time already had",
         R"(<r><m tp="813" tm="40" fid="a"/><m tp="813" tm="45" fid="b"/></r>)",
         "50",
         {813, 813}},
        {"a batch cut short after an early time stamp",
         R"(<msgs><m tp="813" tm="0" fid="a"/><m tp="813" tm="1" fid="b"/><m tp="813" tm="2")",
         "50",
         {813, 813}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [downs, times] = PollReply(row.reply, 50, 3);
        ASSERT_GE(times.size(), 3u);
        EXPECT_EQ(times[1], row.nextTime);
        EXPECT_EQ(times[2], row.nextTime);
        EXPECT_EQ(Codes(downs), row.delivered);
    }

    SCOPED_TRACE("a reply broken the same way again and again, with an early time stamp");
    sim_.ClearRequests();
    sim_.SetAnswer(303, R"(<msgs><m tp="813" tm="3" fid="a"><b>)");
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl(), NewSession());
    channel->GetReceivingAgent()->SetLastMsgTime(50);
    channel->Activate();
    ASSERT_TRUE(rig.window.PumpUntil([&] { return Polls().size() >= 5; }));
    channel->Stop();
    sim_.ClearAnswer(303);
    const auto times = PollTimes();
    ASSERT_GE(times.size(), 5u);
    EXPECT_EQ((std::vector<std::string>(times.begin(), times.begin() + 5)),
              (std::vector<std::string>{"50", "50", "50", "50", "50"}));
}

TEST_F(ReceivingTest, ABatchCutShortWithAMatchingLengthLosesNoMessage) {
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl());
    sim_.QueueMessages({R"(<m tp="813" tm="5" fid="a"/>)", R"(<m tp="813" tm="6" fid="b"/>)",
                        R"(<m tp="813" tm="7" fid="c">line <b>c</b></m>)"});
    // The first two answers are cut inside their last message, the second one inside its
    // only one.
    sim_.AddFault({Fault::CutBatch, 303, 2});
    channel->Activate();
    ASSERT_TRUE(rig.window.PumpUntil([&] { return rig.window.Downs().size() >= 3; }));
    ASSERT_TRUE(sim_.WaitForCmd(303, 4, Kestrum::Test::WaitLimitMs(5000)));
    channel->Stop();
    std::vector<std::string> lines;
    for (const auto& d : rig.window.Downs()) lines.push_back(d.detail);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"})) << "each line once, in order";
    const auto times = PollTimes();
    EXPECT_EQ((std::vector<std::string>(times.begin(), times.begin() + 4)),
              (std::vector<std::string>{"-1", "6", "6", "7"}));
}

// A message the server breaks every time it sends it would otherwise hold the channel on it
// for ever: the third such reply is skipped by that message's own time stamp, never by one
// it holds (one a day ahead would hold back every message of the next day on a server that
// answers by the time stamp asked for).
TEST_F(ReceivingTest, ABatchBrokenTheSameWayThreeTimesIsSkippedByItsRawTimeStamp) {
    const std::string ahead = std::to_string(41 + 86'000'000);
    for (const std::string& reply :
         {std::string(R"(<msgs><m tp="813" tm="41" fid="a"><b>)"),
          R"(<msgs><m tp="813" tm="41" fid="v">a<b><i tm=")" + ahead + R"("/></m><x></msgs>)"}) {
        SCOPED_TRACE(reply);
        sim_.ClearRequests();
        sim_.SetAnswer(303, reply);
        ChannelRig rig;
        auto channel = rig.MakeController(sim_.BaseUrl(), NewSession());
        channel->Activate();
        ASSERT_TRUE(rig.window.PumpUntil([&] { return Polls().size() >= 5; }));
        channel->Stop();
        const auto times = PollTimes();
        EXPECT_EQ((std::vector<std::string>(times.begin(), times.begin() + 5)),
                  (std::vector<std::string>{"-1", "-1", "-1", "41", "41"}));
        EXPECT_TRUE(rig.window.Downs().empty());
    }
}

// A piece of a batch broken in any of the ways a server breaks one, at the start of the
// batch, in its middle or at its end, loses only itself: every whole message around it is
// shown once from that reply, a line names the broken piece, and the next polls ask after
// the last whole message, so that the server (which keeps what the console has not asked
// past) does not send the broken one again in front of them, and no message is skipped.
TEST_F(ReceivingTest, ABrokenMessageLosesOnlyItself) {
    using Kestrum::Sim::Breakage;
    constexpr int kLines = 8;
    const struct {
        const char* name;
        std::vector<Breakage> breaks;  // of the message at the row's place and those after it
        bool losesItself;              // the first message broken is lost, else none
    } rows[] = {
        {"its end tag missing", {Breakage::MissingEndTag}, true},
        {"a wrong end tag", {Breakage::WrongEndTag}, true},
        {"an unescaped quote in a visitor's name", {Breakage::UnclosedQuote}, true},
        {"an unclosed comment", {Breakage::UnclosedComment}, true},
        {"an unclosed CDATA section", {Breakage::UnclosedCData}, true},
        {"an unclosed processing instruction", {Breakage::UnclosedInstruction}, true},
        {"a stray end tag of the batch after it", {Breakage::StrayEndTag}, false},
        {"64 tags left open inside it", {Breakage::DeepUnclosed}, true},
        {"a visitor's unescaped end tags and picture", {Breakage::EndTagsInText}, false},
        {"an open comment before it", {Breakage::OpenCommentBefore}, false},
        {"an open CDATA section before it", {Breakage::OpenCDataBefore}, false},
        {"an open processing instruction before it", {Breakage::OpenInstructionBefore}, false},
        {"an open document type before it", {Breakage::OpenDoctypeBefore}, false},
        {"an open element of another name before it", {Breakage::OpenElementBefore}, false},
    };
    const struct {
        const char* name;
        int at;
    } places[] = {{"at the start", 0}, {"in the middle", 3}, {"at the end", kLines - 1}};
    for (const auto& row : rows) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(row.name) + ", " + place.name);
            const int first = std::min(place.at, kLines - static_cast<int>(row.breaks.size()));
            const int64_t tm = RowTimeStamps();
            std::vector<std::string> batch;
            std::vector<std::string> expected;
            int64_t lastWhole = -1;
            for (int i = 0; i < kLines; ++i) {
                const std::string fid(1, static_cast<char>('a' + i));
                std::string element = Kestrum::Sim::SimChatServer::Element(
                    813, tm + i, {{"fid", fid}}, "line " + fid);
                const int broken = i - first;
                if (broken >= 0 && broken < static_cast<int>(row.breaks.size()))
                    element = Kestrum::Sim::BreakElement(element, row.breaks[broken]);
                batch.push_back(element);
                if (row.losesItself && i == first) continue;
                expected.push_back(fid);
                lastWhole = tm + i;
            }
            const size_t logged = Kestrum::Test::LogText().size();
            const auto [downs, times] = PollQueued(batch);

            std::vector<std::string> lines;
            for (const auto& d : downs) lines.push_back(d.detail);
            EXPECT_EQ(lines, expected) << "each whole line once, in order";
            ASSERT_GE(times.size(), 3u);
            const std::string next = std::to_string(lastWhole);
            EXPECT_EQ((std::vector<std::string>(times.begin(), times.begin() + 3)),
                      (std::vector<std::string>{"-1", next, next}));
            // A stray end tag that no message follows is taken for the batch's own.
            if (row.breaks[0] == Breakage::StrayEndTag && first == kLines - 1) continue;
            const std::string log = Kestrum::Test::LogText().substr(logged);
            EXPECT_NE(log.find("skipped a broken message of the batch"), std::string::npos);
        }
    }
}

// Markup inside a chat line that reads as messages (a server passes on what a visitor or a
// page wrote) is that line's content, in a reply that loads and in one that a broken line
// keeps from loading: the line shows once with it, nothing inside it reaches the window as
// a message, and the next polls ask after the time stamps of the batch's own messages.
TEST_F(ReceivingTest, MessagesInsideALineStayThatLinesContent) {
    constexpr int64_t kLessThanADay = 86'000'000;
    // The markup of each shape, its time stamp `ahead` of that of the line holding it.
    const struct {
        const char* name;
        const char* before;
        int64_t ahead;
        const char* after;
    } shapes[] = {
        {"a forced quit", R"(<m tp="8032" tm=")", 8, R"(">bye</m>)"},
        {"another visitor's line", R"(<m tp="813" tm=")", 8, R"(" fid="other">hi</m>)"},
        {"a time stamp most of a day ahead", R"(<m tp="813" tm=")", kLessThanADay,
         R"(" fid="a">x</m>)"},
    };
    for (const auto& shape : shapes) {
        for (const bool loads : {true, false}) {
            SCOPED_TRACE(std::string(shape.name) + (loads ? "" : ", after a broken line"));
            const int64_t tm = RowTimeStamps() + 1;
            std::vector<std::string> batch;
            if (!loads) {
                batch.push_back(Kestrum::Sim::BreakElement(
                    Kestrum::Sim::SimChatServer::Element(813, tm - 1, {{"fid", "x"}}, "line x"),
                    Kestrum::Sim::Breakage::WrongEndTag));
            }
            const std::string content =
                "see " + (shape.before + std::to_string(tm + shape.ahead) + shape.after);
            batch.push_back(R"(<m tp="813" tm=")" + std::to_string(tm) + R"(" fid="a">)" + content +
                            "</m>");
            batch.push_back(
                Kestrum::Sim::SimChatServer::Element(813, tm + 1, {{"fid", "b"}}, "line b"));
            const std::string next = std::to_string(tm + 1);
            const auto [downs, times] = PollQueued(batch);
            EXPECT_EQ(Codes(downs), (std::vector<int32_t>{813, 813}));
            std::vector<std::pair<std::string, std::string>> lines;  // visitor and content
            for (const auto& d : downs) lines.emplace_back(d.detail, d.text);
            EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::string>>{{"a", content},
                                                                               {"b", "line b"}}));
            ASSERT_GE(times.size(), 3u);
            EXPECT_EQ((std::vector<std::string>(times.begin(), times.begin() + 3)),
                      (std::vector<std::string>{"-1", next, next}));
        }
    }
}

// A reply that does not load because of a piece that has nothing to do with a line (an
// element left open after it) shows the line with everything it holds: no message hidden in
// its comment, CDATA section or quoted value, nor the elements of another name with a `tm`
// it holds (more than the reply has lines), reaches the window; nor does a reply of one bare
// message that loads deliver what that message holds. No forced quit reaches the window, the
// channel goes on polling, and the polls ask after the lines' own time stamps, never after
// one a day ahead that a line holds.
TEST_F(ReceivingTest, NothingALineHoldsReachesTheWindowWhenTheReplyDoesNotLoad) {
    const std::string t = "1765500001000";
    const std::string ahead = std::to_string(1765500001000 + 86'000'000);  // under a day
    const std::string quit = R"(<m tp="8032" tm=")" + ahead + R"(">b</m>)";
    const std::string other = R"(<m tp="813" tm=")" + ahead + R"(" fid="other">hi</m>)";
    const auto line = [&](const std::string& fid, const std::string& content) {
        return R"(<m tp="813" tm=")" + t + R"(" fid=")" + fid + R"(">)" + content + "</m>";
    };
    std::string fiveQuits;
    for (int i = 0; i < 5; ++i) fiveQuits += R"(<i tp="8032" tm=")" + ahead + R"(">x</i>)";
    const struct {
        const char* name;
        std::string reply;
        std::vector<std::string> shown;
    } rows[] = {
        {"(a) a forced quit in a comment",
         "<r>" + line("v", "a<!--" + quit + "-->") + "<x></r>",
         {"v"}},
        {"(a) in a CDATA section",
         "<r>" + line("v", "a<![CDATA[" + quit + "]]>") + "<x></r>",
         {"v"}},
        {"(a) in a quoted value",
         "<r>" + line("v", "<img alt='" + quit + "'/>") + "<x></r>",
         {"v"}},
        {"(a) another visitor's line in a comment",
         "<r>" + line("v", "a<!--" + other + "-->") + "<x></r>",
         {"v"}},
        {"(b) two elements of another name a day ahead",
         "<r>" + line("v", R"(a<i tm=")" + ahead + R"("/><i tm=")" + ahead + R"("/>)") + "<x></r>",
         {"v"}},
        {"(b) five forced quits in a reply of three lines",
         "<r>" + line("v", fiveQuits) + line("w", "b") + line("z", "c") + "<x></r>",
         {"v", "w", "z"}},
        {"(e) one bare message holding a forced quit", line("v", "o " + quit), {"v"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [downs, times] = PollReply(row.reply, std::nullopt, 3);
        EXPECT_EQ(Codes(downs), std::vector<int32_t>(row.shown.size(), 813)) << "no forced quit";
        std::vector<std::string> shown;
        for (const auto& d : downs) shown.push_back(d.detail);
        EXPECT_EQ(shown, row.shown);
        ASSERT_GE(times.size(), 3u) << "the channel goes on polling";
        EXPECT_EQ((std::vector<std::string>(times.begin(), times.begin() + 3)),
                  (std::vector<std::string>{"-1", t, t}));
    }
}

// A server that stamps its batch root with attributes of its own (a `tm`, empty or a day
// ahead, a version) gets every line shown, whatever the root's name, whether the reply loads
// or a broken piece keeps it from loading, and the next polls ask after the last line, not
// after the root's `tm`.
TEST_F(ReceivingTest, ABatchRootWithAttributesOfItsOwnShowsEveryLine) {
    const std::string last = "1765500003000";
    const std::string ahead = std::to_string(1765500003000 + 90'000'000);  // over a day
    const std::string first = R"(<m tp="813" tm="1765500001000" fid="a">a</m>)";
    const std::string others = R"(<m tp="813" tm="1765500002000" fid="b">b</m>)"
                               R"(<m tp="813" tm=")" +
                               last + R"(" fid="c">c</m>)";
    const std::string lines = first + others;
    const struct {
        const char* name;
        std::string reply;
    } rows[] = {
        {"a time stamp", R"(<r tm="1">)" + lines + "</r>"},
        {"an empty time stamp", R"(<r tm="">)" + lines + "</r>"},
        {"a time stamp and a version", R"(<msgs tm="1765500000000" ver="2">)" + lines + "</msgs>"},
        {"a time stamp a day ahead", R"(<r tm=")" + ahead + R"(">)" + lines + "</r>"},
        {"a time stamp, beside a broken piece", R"(<r tm="1">)" + lines + "<x></r>"},
        {"a time stamp a day ahead, beside a broken piece",
         R"(<r tm=")" + ahead + R"(">)" + lines + "<x></r>"},
        {"named like its lines, with a time stamp", R"(<m tm="1">)" + lines + "</m>"},
        {"named like its lines, with a time stamp a day ahead, broken after its first line",
         R"(<m tm=")" + ahead + R"(">)" + first + "<x>" + others + "</m>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [downs, times] = PollReply(row.reply, std::nullopt, 3);
        std::vector<std::string> shown;
        for (const auto& d : downs) shown.push_back(d.detail);
        EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "c"}));
        ASSERT_GE(times.size(), 3u) << "the channel goes on polling";
        EXPECT_EQ((std::vector<std::string>(times.begin(), times.begin() + 3)),
                  (std::vector<std::string>{"-1", last, last}));
    }
}

// An error that escapes the walk (here the window's taking of the skill list throws what no
// handler of the walk catches) leaves lastMsgTime at the last time stamp of the messages at
// the reply's top, never at one that a line holds.
TEST_F(ReceivingTest, AfterAnErrorThatEscapesTheWalkThePollAsksAfterTheLastMessageAtTheTop) {
    // The test window, but the first message sent to it throws.
    class ThrowingOnce : public Platform::MessageTarget {
    public:
        explicit ThrowingOnce(std::shared_ptr<Platform::MessageTarget> window)
            : window_(std::move(window)) {}
        bool Post(Platform::Message message) override { return window_->Post(std::move(message)); }
        bool SendTimeout(Platform::Message message, int timeoutMs) override {
            if (!thrown_.exchange(true)) throw 1;
            return window_->SendTimeout(std::move(message), timeoutMs);
        }

    private:
        std::shared_ptr<Platform::MessageTarget> window_;
        std::atomic<bool> thrown_{false};
    };
    const std::string last = "1765500002000";
    const std::string ahead = std::to_string(1765500002000 + 86'000'000);  // under a day
    const auto [downs, times] =
        PollReply(R"(<r><m tp="852" tm="1765500001000"/><m tp="813" tm=")" + last +
                      R"(" fid="v">a <i tm=")" + ahead + R"("/></m></r>)",
                  std::nullopt, 3, [](std::shared_ptr<Platform::ManualMessageTarget> window) {
                      return std::make_shared<ThrowingOnce>(std::move(window));
                  });
    EXPECT_TRUE(downs.empty()) << "the walk ends at the throw";
    ASSERT_GE(times.size(), 3u) << "the channel goes on polling";
    EXPECT_EQ((std::vector<std::string>(times.begin(), times.begin() + 3)),
              (std::vector<std::string>{"-1", last, last}));
}

// A reply with an empty element before its root (a line there is shown as a line), or
// without a root, shows every line once, and the next polls ask after the last of them.
TEST_F(ReceivingTest, AnEmptyElementBeforeTheRootOrNoRootLosesNoLine) {
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    std::string lines;  // five whole lines
    std::string empty;  // the same lines without content
    std::vector<std::string> fids;
    for (int i = 0; i < 5; ++i) {
        const std::string fid(1, static_cast<char>('a' + i));
        lines += Kestrum::Sim::SimChatServer::Element(813, 41 + i, {{"fid", fid}}, "line " + fid);
        empty += Kestrum::Sim::SimChatServer::Element(813, 41 + i, {{"fid", fid}});
        fids.push_back(fid);
    }
    std::vector<std::string> withZ = fids;
    withZ.insert(withZ.begin(), "z");
    const struct {
        const char* name;
        std::string reply;
        std::vector<std::string> shown;
    } rows[] = {
        {"an empty element of another name", declaration + "<br/><r>" + lines + "</r>", fids},
        {"another one", declaration + "<x/><r>" + lines + "</r>", fids},
        {"an empty element of the root's name", declaration + "<r/><r>" + lines + "</r>", fids},
        {"a line without content before the root",
         declaration + Kestrum::Sim::SimChatServer::Element(813, 40, {{"fid", "z"}}) + "<r>" +
             lines + "</r>",
         withZ},
        {"lines without a root", declaration + lines, fids},
        {"lines without content and without a root", declaration + empty, fids},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [downs, times] = PollReply(row.reply, std::nullopt, 3);
        std::vector<std::string> shown;
        for (const auto& d : downs) shown.push_back(d.detail);
        EXPECT_EQ(shown, row.shown) << "each line once, in order";
        ASSERT_GE(times.size(), 3u);
        EXPECT_EQ((std::vector<std::string>(times.begin() + 1, times.begin() + 3)),
                  (std::vector<std::string>{"45", "45"}));
    }
}

// A broken message that the server sends again and again in front of one it cuts short
// (nothing in the reply is whole) is skipped after the third try by its own time stamp,
// not by that of the message after it, which comes whole once asked for.
TEST_F(ReceivingTest, ABrokenMessageSentAgainIsSkippedAloneAfterTheThirdTry) {
    const std::string broken = Kestrum::Sim::BreakElement(
        Kestrum::Sim::SimChatServer::Element(813, 43, {{"fid", "c"}}, "line c"),
        Kestrum::Sim::Breakage::MissingEndTag);
    const std::string reply = "<msgs>" + broken + R"(<m tp="813" tm="44" fid="d">line)";
    // The first three polls get the broken reply; a later one gets line d whole, as the
    // server has it for a poll that asks after the broken line.
    const std::string sid = NewSession();
    ChannelRig rig;
    const auto asked = FollowPolls(sim_, sid, rig.events, {reply, reply, reply});
    sim_.QueueMessage(Kestrum::Sim::SimChatServer::Element(813, 44, {{"fid", "d"}}, "line d"));
    auto channel = rig.MakeController(sim_.BaseUrl(), sid);
    channel->Activate();
    const bool shown = rig.window.PumpUntil([&] { return !rig.window.Downs().empty(); });
    channel->Stop();
    StopFollowing(sim_);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(asked->Kept()) << "a failed poll keeps the time stamp";
    const auto times = asked->Times();
    ASSERT_GE(times.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(times.begin(), times.begin() + 4)),
              (std::vector<std::string>{"-1", "-1", "-1", "43"}));
    ASSERT_EQ(rig.window.Downs().size(), 1u);
    EXPECT_EQ(rig.window.Downs()[0].detail, "d");
}

TEST_F(ReceivingTest, ARedirectOrADroppedConnectionIsAFailedPoll) {
    for (Fault fault : {Fault::Redirect, Fault::Reset, Fault::Status500}) {
        SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(fault));
        // A server of the row's own: a poll that an earlier row's channel sent as it stopped
        // reaches only that row's server, however late, and cannot take this row's fault.
        Kestrum::Sim::SimChatServer sim;
        ASSERT_TRUE(sim.Start());
        sim.SetPollHoldMs(100);
        sim.AddFault({fault, 303, 1});
        ChannelRig rig;
        auto channel = rig.MakeController(sim.BaseUrl(), NewSession());
        channel->Activate();
        ASSERT_TRUE(rig.window.PumpUntil([&] { return sim.CountCmd(303) >= 2; }));
        channel->Stop();
        EXPECT_EQ(rig.events->Matching("try receiving")[0].back(), '0');
        EXPECT_EQ(sim.RequestsFor(303)[1].Param("lastMsgTime"), "-1")
            << "a failed poll keeps the time stamp";
        for (auto& r : sim.Requests()) EXPECT_NE(r.path.rfind("/moved", 0), 0u) << "not followed";
    }
}

TEST_F(ReceivingTest, StoppingDuringALongPollReturnsAtOnceAndDeliversNothingLate) {
    sim_.SetPollHoldMs(60000);
    ChannelRig rig(1);  // the real 70-second read time-out
    auto channel = rig.MakeController(sim_.BaseUrl());
    channel->Activate();
    ASSERT_TRUE(sim_.WaitForCmd(303, 1, Kestrum::Test::WaitLimitMs(5000)));
    rig.window.PumpFor(100);
    const int64_t start = Platform::SteadyMs();
    channel->Stop();
    channel.reset();
    const int64_t took = Platform::SteadyMs() - start;
    // Far below the held poll (60 s), with room for a loaded machine.
    EXPECT_LT(took, 15000) << "stop and destruction cut the poll short";
    sim_.QueueMessage(R"(<m tp="813" tm="5" fid="a"/>)");
    rig.window.PumpFor(100);
    EXPECT_TRUE(rig.window.Downs().empty());
}

TEST_F(ReceivingTest, TerminatingAPausedThreadEndsItWithoutAnotherPoll) {
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl());
    ReceivingLiveMessageAgent& agent = *channel->GetReceivingAgent();
    EXPECT_TRUE(agent.IsRunning());
    agent.Terminate();
    agent.Join();
    EXPECT_FALSE(agent.IsRunning());
    EXPECT_EQ(sim_.CountCmd(303), 0u);
}

TEST(RecoverLastMsgTime, TakesTheValueAfterTheLastTmAttribute) {
    Kestrum::Test::TempProgramFolder folder;
    auto env = std::make_shared<ChannelEnvironment>();
    env->mainWindow = std::make_shared<MainWindowLink>();
    ReceivingLiveMessageAgent agent(std::make_shared<ChannelState>(), env);
    // The time stamp after the text, for a console that has none yet (-1) and for one at 1;
    // found: a time stamp was taken. Without one, a console that has none takes 99999 and
    // one that has one keeps it, as it keeps it against an earlier one.
    struct After {
        int64_t time;
        bool found;
    };
    struct Row {
        std::string text;
        After none, one;
    };
    const Row rows[] = {
        {R"(<a tm="100"/><b tm="200"/>)", {200, true}, {200, true}},
        {R"(<a tm="100"/><b ptm="300"/>)", {100, true}, {100, true}},  // no blank before tm
        {"no time stamp here", {99999, false}, {1, false}},
        {R"(<a tm="12a"/>)", {99999, false}, {1, false}},
        {R"(<a tm="-7"/>)", {-1, true}, {1, true}},
        {R"(<a tm="0"/>)", {0, true}, {1, true}},
        {R"(<a tm=")", {99999, false}, {1, false}},   // no byte after the quote: not a match
        {R"(<a tm="5)", {99999, false}, {1, false}},  // no closing quote: nothing is kept
        {"", {99999, false}, {1, false}},
        // A day after the latest time stamp is the most a plausible one lies ahead; with
        // none yet, the end of the year 9999.
        {R"(<a tm="90000000"/>)", {90000000, true}, {1, false}},
        {R"(<a tm="9223372036854775807"/>)", {99999, false}, {1, false}},
        {R"(<a tm="253402300799999"/>)", {253402300799999, true}, {1, false}},
    };
    for (const auto& row : rows) {
        for (const auto& [before, after] :
             {std::pair{ReceivingLiveMessageAgent::kNoLastMsgTime, row.none},
              std::pair{int64_t{1}, row.one}}) {
            agent.SetLastMsgTime(before);
            const bool found = agent.RecoverLastMsgTime(row.text);
            EXPECT_EQ(agent.GetLastMsgTime(), after.time) << row.text << " after " << before;
            EXPECT_EQ(found, after.found) << row.text << " after " << before;
        }
    }
}

}  // namespace
