// The record manager end to end: operations through the command thread, the simulated
// server and a window pumped by the test.
#include <gtest/gtest.h>

#include "crm/CrmTestSupport.h"
#include "net/TFastServerDetector.h"
#include "platform/Dialogs.h"
#include "sim/SimChatServer.h"
#include "sim/SimRecords.h"
#include "support/WaitLimit.h"

namespace Kestrum::Velquin {
namespace {

using Lines = std::vector<std::string>;

// A manager over an in-memory session whose results come back to a pumped window; the
// commands use the real HTTP client.
struct LiveHarness {
    LiveHarness() : window([this](Platform::Message& m) { manager.HandleRecordDone(m); }) {
        manager.SetSession(&session);
        manager.SetResultWindow(&window);
    }
    ~LiveHarness() {
        manager.Stop();
        manager.SetSession(nullptr);
    }
    size_t Pump(size_t count) {
        size_t done = 0;
        while (done < count) {
            const size_t n = window.PumpFor(Kestrum::Test::WaitLimitMs(10000));
            if (n == 0) break;
            done += n;
        }
        return done;
    }

    MemoryRecordSession session;
    TCRMManager manager;
    Platform::ManualMessageTarget window;
    CrmTest::EventLog events{manager};
};

class RecordThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start());
        TFastServerDetector::GetInstance().SetFastUrl(sim.BaseUrl());
        RecordSessionView::VisitorInfo v;
        v.id = "v1";
        v.cookieId = "ck1";
        v.serverUrl = sim.BaseUrl();
        v.currentChatRecordId = "-1";
        h.session.Add(v);
        h.session.mainSession = "MAIN";
        h.session.sessions[sim.BaseUrl()] = "S1";
    }
    void TearDown() override { sim.Stop(); }

    Sim::SimChatServer sim;
    LiveHarness h;
};

TEST_F(RecordThreadTest, OperationsReachTheServerAndReportInOrder) {
    h.manager.ListVisitorChats("v1", "ck1", 0);
    h.manager.GetChat("sim-chat-2");
    h.manager.ListCardCategory();
    ASSERT_EQ(h.Pump(3), 3u);
    const auto requests = sim.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(Sim::SimRecords::FormValue(requests[0].body, "action"), "1");
    EXPECT_EQ(Sim::SimRecords::FormValue(requests[1].body, "action"), "2");
    EXPECT_EQ(requests[2].Cmd(), 338);
    EXPECT_EQ(requests[0].Header("Cookie"), "JSESSIONID=S1");
    EXPECT_EQ(h.events.lines,
              (Lines{"OnListChatDone(3,2,0,v1,2)", "OnGetChatDetailDone(sim-chat-2)"}));
    EXPECT_EQ(h.manager.CardCategories, (Lines{"一般用户", "VIP用户"}));
    EXPECT_EQ(h.session.Find("v1")->chats.size(), 2u);
    EXPECT_EQ(
        h.events.chat.Content,
        "<chat><l who=\"visitor\">你好</l><l who=\"op1\">您好，请问有什么可以帮您？</l></chat>");
}

TEST_F(RecordThreadTest, AnswersComeFromTheTableByCommandAndAction) {
    sim.Records().SetAnswer(335, 5, "0");
    sim.Records().SetAnswer(336, -1, "0");
    ChatDetail chat;
    chat.ChatId = "m1";
    h.manager.EvaluateChat("ck1", chat);
    h.manager.SaveChat(chat, h.events.Done("SaveChat"));
    h.manager.SearchChatByAddress("v1", "ck1", "1.2.3.4", 0, h.events.ChatPage());
    ASSERT_EQ(h.Pump(3), 3u);
    EXPECT_EQ(h.events.lines,
              (Lines{"OnEvaluateChatDone(m1,0)", "SaveChat(1)", "ChatPage(0,0,0,0)"}));
}

TEST_F(RecordThreadTest, RequestsOutstandingTogetherEachGetTheirOwnAnswer) {
    // Two record fetches and two searches in flight at once: every answer goes to the
    // request that asked, whatever the others got.
    sim.Records().SetAnswer(336, 3, "0");
    std::vector<std::string> answers;
    auto record = [&](const char* who) {
        return [&answers, who](const ChatDetail* chat) {
            answers.push_back(std::string(who) + ":" + (chat ? chat->ChatId : "none"));
        };
    };
    auto page = [&](const char* who) {
        return [&answers, who](const RecordPage<ChatDesc>* p) {
            answers.push_back(std::string(who) + ":" +
                              (p ? std::to_string(p->total) : std::string("none")));
        };
    };
    h.manager.GetChat("sim-chat-2", record("first"));
    h.manager.SearchChatByAddress("v1", "ck1", "1.2.3.4", 0, page("search"));
    h.manager.GetChat("-1", record("second"));
    h.manager.SearchChat("v1", 0, ChatDetail(), page("other search"));
    ASSERT_EQ(h.Pump(4), 4u);
    // The open search finds the server's three chats, none of them in v1's list.
    EXPECT_EQ(answers, (Lines{"first:sim-chat-2", "search:0", "second:none", "other search:3"}));
}

TEST_F(RecordThreadTest, AStalledCommandHoldsBackTheNextButNotTheCaller) {
    // Held five seconds (a release could reach the server before the hold begins).
    sim.AddFault({Sim::Fault::Stall, 338, 1, 5000});
    h.manager.ListCardCategory();
    h.manager.GetVisitorContact("v1", "ck1");  // returns at once though 338 is held
    ASSERT_TRUE(sim.WaitForCmd(338, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(sim.CountCmd(334), 0u);
    ASSERT_EQ(h.Pump(2), 2u);
    const auto requests = sim.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Cmd(), 334);
    EXPECT_EQ(h.events.lines, Lines{"OnGetContactDetailDone(sim-card-1)"});
}

TEST_F(RecordThreadTest, AWaitForCardReadsEndsWhenTheReadsOfThatVisitorAskedBeforeItAnswered) {
    auto note = [&](const char* what) {
        return [&lines = h.events.lines, what] { lines.push_back(what); };
    };
    h.manager.AfterCardReads("v1", note("none out"));
    // A read of v1's card is held: a wait for v1 waits for it, one for another visitor does
    // not, and a read asked for after the wait began does not hold it.
    sim.Records().SetReply(334, 1, Sim::RecordReply::Silent, 1);
    h.manager.GetVisitorContact("v1", "ck1");
    h.manager.AfterCardReads("v1", note("after the held read"));
    h.manager.AfterCardReads("v2", note("other visitor"));
    h.manager.GetVisitorContact("v1", "ck1");
    EXPECT_EQ(h.events.lines, (Lines{"none out", "other visitor"}));
    sim.Records().ReleaseSilent();
    ASSERT_EQ(h.Pump(2), 2u);
    EXPECT_EQ(h.events.lines,
              (Lines{"none out", "other visitor", "OnGetContactDetailDone(sim-card-1)",
                     "after the held read", "OnGetContactDetailDone(sim-card-1)"}));
}

TEST_F(RecordThreadTest, CommandsGoToTheVisitorsServer) {
    Sim::SimChatServer other;
    ASSERT_TRUE(other.Start());
    RecordSessionView::VisitorInfo v;
    v.id = "v2";
    v.serverUrl = other.BaseUrl();
    h.session.Add(v);
    h.session.sessions[other.BaseUrl()] = "S2";
    h.manager.GetVisitorContact("v2", "");
    h.manager.ListChatSubject();
    h.manager.SaveContact("v1", "ck1", ContactDetail());
    ASSERT_EQ(h.Pump(3), 3u);
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(other.Requests()[0].Header("Cookie"), "JSESSIONID=S2");
    const auto mine = sim.Requests();
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].Cmd(), 337);
    EXPECT_EQ(mine[0].Header("Cookie"), "JSESSIONID=MAIN");
    EXPECT_EQ(mine[1].Header("Cookie"), "JSESSIONID=S1");
    EXPECT_EQ(h.session.Find("v2")->info.card.ContactId, "sim-card-1");
    other.Stop();
}

TEST_F(RecordThreadTest, StopDuringAStallEndsTheRequestAndReportsNothing) {
    sim.AddFault({Sim::Fault::Stall, 336, 1, 120000});
    h.manager.ListVisitorChats("v1", "ck1", 0);
    h.manager.ListCardCategory();
    ASSERT_TRUE(sim.WaitForCmd(336, 1, Kestrum::Test::WaitLimitMs(10000)));
    h.manager.Stop();  // returns though the server still holds the request
    EXPECT_EQ(h.window.Pending(), 0u);
    EXPECT_EQ(h.window.Pump(), 0u);
    EXPECT_EQ(sim.CountCmd(338), 0u);
    EXPECT_EQ(h.events.lines, Lines{});
}

TEST_F(RecordThreadTest, WithoutAResultWindowCommandsAreSentAndFreedUnexecuted) {
    h.manager.SetResultWindow(nullptr);
    h.manager.ListChatSubject();
    h.manager.UpdateSmsInfo("s1", "", "1", "", "");
    // The thread takes the third command only after it finished with the first two.
    sim.AddFault({Sim::Fault::Stall, 338, 1, 3000});
    h.manager.ListCardCategory();
    ASSERT_TRUE(sim.WaitForCmd(338, 1, Kestrum::Test::WaitLimitMs(10000)));
    h.manager.SetResultWindow(&h.window);
    ASSERT_EQ(h.Pump(1), 1u);
    EXPECT_EQ(h.window.Pending(), 0u);
    EXPECT_EQ(sim.Requests().size(), 3u);
    EXPECT_EQ(h.manager.CardCategories, (Lines{"一般用户", "VIP用户"}));
    // The two commands before the window came back unexecuted: no subject tree, no events.
    EXPECT_EQ(h.manager.SubjectXml, "");
    EXPECT_EQ(h.events.lines, Lines{});
}

TEST(RecordThreadFailureTest, AThrowingSendShowsErrorAndAnswersWithTheFailure) {
    auto dialogs = std::make_unique<Platform::RecordingDialogs>();
    Platform::RecordingDialogs* shown = dialogs.get();
    Platform::SetDialogs(std::move(dialogs));
    {
        CrmTest::Harness h;
        h.server.SetThrow("connection pool broken");
        h.manager.SaveContact("v1", "ck1", ContactDetail(), h.events.Done("SaveContact"));
        h.manager.UpdateContactCategory({"a"}, h.events.Done("UpdateContactCategory"));
        ASSERT_EQ(h.Pump(2), 2u);
        EXPECT_EQ(h.server.Sent().size(), 2u);
        EXPECT_EQ(h.events.lines, (Lines{"SaveContact(0)", "UpdateContactCategory(0)"}));
        ASSERT_EQ(shown->shown.size(), 2u);
        // The box says "error" and carries the exception's message as its caption.
        EXPECT_EQ(shown->shown[0].text, "error");
        EXPECT_EQ(shown->shown[0].caption, "connection pool broken");
    }
    Platform::SetDialogs(nullptr);
}

}  // namespace
}  // namespace Kestrum::Velquin
