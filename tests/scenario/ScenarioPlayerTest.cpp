// The scenario player on the simulated server, polled by a plain HTTP client: steps arrive
// one per poll in script order, rounds stop at their count, reactions take the request's
// values, the seed repeats a run, the script's files are served.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "sim/ScenarioPlayer.h"
#include "sim/SimChatServer.h"
#include "sim/SimHttplib.h"
#include "support/WaitLimit.h"

namespace {

using namespace Kestrum::Sim;

class ScenarioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.SetPollHoldMs(30000);  // a poll waits for the next step
        ASSERT_TRUE(sim.Start());
        client = std::make_unique<httplib::Client>("127.0.0.1", sim.Port());
        client->set_read_timeout(Kestrum::Test::WaitLimit(std::chrono::seconds(60)));
    }
    void TearDown() override { sim.Stop(); }

    void Play(const std::string& script, ScenarioOptions options = {}) {
        std::string error;
        ASSERT_TRUE(sim.PlayScenario(script, options, &error)) << error;
    }
    // One long poll: the message elements of its batch, their tm attributes taken out.
    std::vector<std::string> Poll() {
        auto res = client->Get("/OperatorServer?cmd=303&lastMsgTime=0");
        if (!res || res->status != 200) return {"no answer"};
        return Elements(res->body);
    }
    static std::vector<std::string> Elements(const std::string& text) {
        static const std::regex element(R"re(<m tp="(\d+)" tm="\d+"([\s\S]*?)(/>|</m>))re");
        std::vector<std::string> out;
        for (std::sregex_iterator it(text.begin(), text.end(), element), end; it != end; ++it)
            out.push_back((*it)[1].str() + (*it)[2].str() + (*it)[3].str());
        return out;
    }
    bool Get(const std::string& path) { return static_cast<bool>(client->Get(path)); }
    bool Post(const std::string& path, const std::string& form) {
        return static_cast<bool>(
            client->Post(path, form, "application/x-www-form-urlencoded; charset=UTF-8"));
    }

    SimChatServer sim;
    std::unique_ptr<httplib::Client> client;
};

using Batch = std::vector<std::string>;

TEST_F(ScenarioPlayerTest, StepsArriveOnePerPollInScriptOrderAndRoundsStopAtTheirCount) {
    ScenarioOptions options;
    options.timeScale = 1000;
    Play(R"(
at 0 send 804 oid=op2 sta=1
at 0 send 802 vid=v1 oid=op2
at 1 send 813 fid=v1 text=hi
every 10 times 3 send 868 oid=op$i sta=1
at 1s send 809
)",
         options);
    EXPECT_FALSE(sim.Player()->Started()) << "the clock starts with the first poll";
    // Everything is due long before the second poll; still one step per poll.
    EXPECT_EQ(Poll(), (Batch{"804 oid=\"op2\" sta=\"1\"/>", "802 vid=\"v1\" oid=\"op2\"/>"}));
    EXPECT_EQ(Poll(), (Batch{"813 fid=\"v1\">hi</m>"}));
    EXPECT_EQ(Poll(), (Batch{"868 oid=\"op1\" sta=\"1\"/>"}));
    EXPECT_EQ(Poll(), (Batch{"868 oid=\"op2\" sta=\"1\"/>"}));
    EXPECT_EQ(Poll(), (Batch{"868 oid=\"op3\" sta=\"1\"/>"}));
    EXPECT_EQ(Poll(), (Batch{"809/>"})) << "three rounds, then the later step";
}

TEST_F(ScenarioPlayerTest, AQuitEndsTheRunAndTheNextPollStartsItAgain) {
    Play(R"(
at 0 send 804 oid=op2 sta=1
at 10 send 809
at 3600s send 806 id=op2 ptp=4
)");
    EXPECT_EQ(Poll(), (Batch{"804 oid=\"op2\" sta=\"1\"/>"}));
    EXPECT_EQ(Poll(), (Batch{"809/>"}));
    ASSERT_TRUE(Get("/OperatorServer?cmd=302"));
    EXPECT_EQ(Poll(), (Batch{"804 oid=\"op2\" sta=\"1\"/>"}))
        << "the hour-long wait is dropped, the script starts again";
}

// A second console logs in without the first one having quit (it was killed): the new one
// gets the script from its start, and nothing queued for the old one; a relogin of the
// running console ("onir=1") goes on where it was.
TEST_F(ScenarioPlayerTest, AFreshLoginStartsTheScriptAgainAReloginDoesNot) {
    Play(R"(
at 0 send 836 ptm=1 [f n=11_1 v=1]
at 10 send 809
at 20 send 820 lev=2 ptm=1
at 3600s send 806 id=op2 ptp=4
)");
    EXPECT_EQ(Poll().size(), 1u);
    EXPECT_EQ(Poll(), (Batch{"809/>"}));
    ASSERT_TRUE(Get("/OperatorServer?cmd=301&operatorID=demo&onir=1"));
    EXPECT_EQ(Poll(), (Batch{"820 lev=\"2\" ptm=\"1\"/>"})) << "a relogin goes on";
    sim.QueueMessage("<m tp=\"809\" tm=\"1\"/>");  // left for the old console
    ASSERT_TRUE(Get("/OperatorServer?cmd=301&operatorID=demo&onir=0"));
    const Batch first = Poll();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].substr(0, 4), "836 ") << "the switches come again first";
    EXPECT_EQ(Poll(), (Batch{"809/>"}));
}

TEST_F(ScenarioPlayerTest, ReactionsTakeTheRequestsQueryAndFormValues) {
    LoginReply login;
    login.oid = "me-7";
    sim.SetDefaultLoginReply(login);
    Play(R"(
def v2 vid=v2 vna="李女士"
at 0 send 809
every 1 times 1
  def a$i vid=a$i vna="客户$i"
  +1 send 801 @a$i
end
on 308 send 802 @$visitorID vid=$visitorID oid=$me
on 304 if visitorID=v2 +5 send 813 fid=$visitorID text="re: $msgContent"
on 3003
  send 868 oid=op2 sta=0 count=1
  +10 send 868 oid=op3 sta=0 count=2
end
)");
    EXPECT_EQ(Poll(), (Batch{"809/>"}));
    EXPECT_EQ(Poll(), (Batch{"801 vid=\"a1\" vna=\"客户1\"/>"}));

    ASSERT_TRUE(Get("/OperatorServer?cmd=308&visitorID=v2"));
    EXPECT_EQ(Poll(), (Batch{"802 vid=\"v2\" vna=\"李女士\" oid=\"me-7\"/>"}))
        << "the console's operator is the login's";

    // A reply for another visitor is no match; the next one is answered with its text.
    ASSERT_TRUE(Post("/OperatorServer?cmd=304&visitorID=v9&rid=1", "msgContent=x"));
    ASSERT_TRUE(Post("/OperatorServer?cmd=304&visitorID=v2&rid=2",
                     "msgContent=%E4%BD%A0%E5%A5%BD+%3Cb%3E"));
    EXPECT_EQ(Poll(), (Batch{"813 fid=\"v2\">re: 你好 &lt;b&gt;</m>"}));

    // A visitor of a round has the def its round made.
    ASSERT_TRUE(Get("/OperatorServer?cmd=308&visitorID=a1"));
    EXPECT_EQ(Poll(), (Batch{"802 vid=\"a1\" vna=\"客户1\" oid=\"me-7\"/>"}));

    ASSERT_TRUE(Get("/OperatorServer?cmd=3003"));
    EXPECT_EQ(Poll(), (Batch{"868 oid=\"op2\" sta=\"0\" count=\"1\"/>"}));
    EXPECT_EQ(Poll(), (Batch{"868 oid=\"op3\" sta=\"0\" count=\"2\"/>"}));
}

TEST_F(ScenarioPlayerTest, TheSameSeedPlaysTheSameTimedSteps) {
    const std::string script = R"(
def a oid=a
def b oid=b
def c oid=c
every 10~50 times 12 send 804 @~* sta={0|1|2|3} ona="{甲|乙|丙}$i"
)";
    auto run = [&](uint32_t seed) {
        SimChatServer server;
        server.SetPollHoldMs(30000);
        EXPECT_TRUE(server.Start());
        ScenarioOptions options;
        options.seed = seed;
        options.timeScale = 100;
        EXPECT_TRUE(server.PlayScenario(script, options));
        httplib::Client c("127.0.0.1", server.Port());
        c.set_read_timeout(Kestrum::Test::WaitLimit(std::chrono::seconds(60)));
        std::vector<std::string> all;
        while (all.size() < 12) {
            auto res = c.Get("/OperatorServer?cmd=303");
            if (!res) break;
            for (auto& e : Elements(res->body)) all.push_back(e);
        }
        server.Stop();
        return all;
    };
    const auto first = run(5);
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(run(5), first);
    EXPECT_NE(run(6), first);
}

TEST_F(ScenarioPlayerTest, TheBuiltInScenarioServesThePluginListWithTwoWebLinks) {
    Play(DefaultScenarioText());
    auto res = client->Get("/plugins/toolButtons.xml");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const std::regex link("<url>http://[^<]+</url>");
    EXPECT_EQ(std::distance(std::sregex_iterator(res->body.begin(), res->body.end(), link),
                            std::sregex_iterator()),
              2);
    // The script's server also serves below a root path.
    sim.SetPathPrefix("/velquin");
    EXPECT_EQ(client->Get("/velquin/plugins/toolButtons.xml")->status, 200);
}

}  // namespace
