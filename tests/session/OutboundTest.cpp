// The operator's commands on their way out: which channel gets each one, the send queues,
// commands to a server without a channel, the push rule, the status question, the
// operator and SMS lines, blocking and the chatting-visitor queries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>

#include "SessionTestSupport.h"
#include "protocol/down/SmsChatMsg.h"
#include "protocol/up/GetRandomID.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/PickVisitor.h"
#include "session/BlockLists.h"
#include "session/BusinessAgent.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Test::EventRecorder;
using Kestrum::Test::FakeChannel;
using Strings = std::vector<std::string>;

namespace {

// Base URLs of the two extra servers; the main server A uses kServer.
constexpr const char* kB = "http://b.example/velquin";
constexpr const char* kC = "http://c.example/velquin";

// Three servers: the main one (A) and two more; the visitor v1 came from B and chats with
// me, its chat held by the colleague op2; a phone visitor with an open conversation.
class Outbound : public Kestrum::Test::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // Fake channels for B and C are added under their URLs, next to the fixture's own channel
        // A.
        b = Kestrum::Test::AddFakeChannel(*agent, kB);
        c = Kestrum::Test::AddFakeChannel(*agent, kC);
        LogIn("me", true);
        op2 = MakeOperator("op2", Operator::kStatusOnline);
        v1 = MakeVisitor("v1", 2);
        // With v1 on B, every visitor command in the tables below expects channel B.
        v1->ServerUrl = kB;
        OpenChat(*v1, op2);
        op2->Chats.push_back(v1->CurChat);
        agent->SetCurVisitor(v1);
        // A current phone visitor with an open conversation, which the SMS rows and the SMS test
        // need.
        auto phone = std::make_unique<PhoneVisitor>();
        phone->PhoneNumber = "13800000000";
        phone->CurActivity = std::make_unique<PhoneVisitorActivity>();
        agent->SetCurPhoneVisitor(phone.get());
        agent->PhoneVisitors["13800000000"] = std::move(phone);
    }

    // "A 308", "B 304", ... for every command posted since the last call, channels in key
    // order; the commands are taken away.
    Strings TakePosted(std::vector<std::unique_ptr<LMUpMessage>>* all = nullptr) {
        Strings posted;
        // The fixed A, B, C walk makes the returned list deterministic; commands are moved out
        // when `all` is given, and each channel's list is cleared either way, so the next call
        // sees only new posts.
        for (auto [name, ch] : {std::pair{"A", channel}, {"B", b}, {"C", c}}) {
            for (auto& command : ch->posted) {
                posted.push_back(std::string(name) + " " + std::to_string(command->GetCode()));
                if (all) all->push_back(std::move(command));
            }
            ch->posted.clear();
        }
        return posted;
    }

    FakeChannel* b = nullptr;
    FakeChannel* c = nullptr;
    Operator* op2 = nullptr;
    Visitor* v1 = nullptr;
};

TEST_F(Outbound, EachActionReachesItsChannels) {
    struct Row {
        const char* name;
        std::function<void(BusinessAgent&)> action;
        Strings posted;
        std::string query;  // in the request of every posted command
        int queued;         // UpCommandQueued raises
    };
    // A status change goes to every channel.
    const Strings every316{"A 316", "B 316", "C 316"};
    const std::vector<Row> rows = {
        {"send",
         [&](BusinessAgent& a) { a.ActionSendMsg(v1, "hi", false, false, ""); },
         {"B 304"},
         "visitorID=v1",
         1},
        {"joined",
         [&](BusinessAgent& a) { a.ActionSendJoinedMsg(v1, "hi", false, false, ""); },
         {"B 304"},
         "cmd=350",
         1},
        {"push",
         [&](BusinessAgent& a) {
             // The clock moves ten seconds ahead first, clearing the five-second wait between
             // pushes that APushWaitsFiveSecondsOnceTheChatHasLines tests.
             clock->Advance(10000);
             a.ActionPush("http://p.example/");
         },
         {"A 306"},
         "visitorID=v1",
         1},
        {"typing", [](BusinessAgent& a) { a.ActionTyping(); }, {"B 307"}, "visitorID=v1", 1},
        {"view typing",
         [&](BusinessAgent& a) { a.ActionSetViewInstantTyping(true, v1); },
         {"B 310"},
         "visitorID=v1",
         1},
        {"pick", [&](BusinessAgent& a) { a.ActionPickVisitor(v1); }, {"B 308"}, "visitorID=v1", 1},
        {"close",
         [](BusinessAgent& a) { a.ActionCloseVisitorChat(true); },
         {"B 309"},
         "visitorID=v1",
         1},
        {"invite",
         [](BusinessAgent& a) { a.ActionInvitedChat("s", "t"); },
         {"B 314"},
         "visitorID=v1",
         1},
        {"initiate",
         [](BusinessAgent& a) { a.ActionInitiatedChat(); },
         {"B 315"},
         "visitorID=v1",
         1},
        {"transfer", [](BusinessAgent& a) { a.ActionTransferChat("op3", "r"); }, {"B 311"}, "", 1},
        {"to skill",
         [](BusinessAgent& a) { a.ActionTransferChatToSkill("sk", "r"); },
         {"B 311"},
         "",
         1},
        {"accept", [](BusinessAgent& a) { a.ActionAcceptTransfer(true); }, {"B 312"}, "", 1},
        {"refuse", [](BusinessAgent& a) { a.ActionRefuseTransfer("r"); }, {"B 312"}, "", 1},
        {"invite join",
         [](BusinessAgent& a) { a.ActionInviteJoinChat("v1", {"op3"}, "r", kC); },
         {"C 349"},
         "",
         0},
        {"participate",
         [&](BusinessAgent& a) { a.ActionAcceptParticipate(v1, "op3", 1); },
         {"B 352"},
         "",
         0},
        {"exit", [&](BusinessAgent& a) { a.ActionExitParticipate(v1, 1); }, {"B 353"}, "", 0},
        {"insert", [](BusinessAgent& a) { a.ActionInsertChatting(); }, {"B 356"}, "op2", 0},
        {"hold up", [](BusinessAgent& a) { a.ActionHoldUpChatting(); }, {"B 357"}, "op2", 0},
        {"questionary",
         [](BusinessAgent& a) { a.ActionSendQuestionary(); },
         {"B 359"},
         "visitorID=v1",
         1},
        {"info table",
         [](BusinessAgent& a) { a.ActionSendCollectInfoTable(); },
         {"B 360"},
         "visitorID=v1",
         1},
        {"visitor info",
         [](BusinessAgent& a) { a.ActionGetVisitorInfo("v9", kC); },
         {"C 324"},
         "visitorID=v9",
         1},
        {"remote step", [](BusinessAgent& a) { a.ActionRemoteStep(1, 1); }, {"B 361"}, "", 0},
        {"remote help",
         [](BusinessAgent& a) { a.ActionHalvexRemoteHelpForOperator("me", "v1", "2"); },
         {"B 3012"},
         "",
         0},
        {"co-browse",
         [](BusinessAgent& a) { a.ActionStartupCB("http://p.example/"); },
         {"B 550"},
         "visitorID=v1",
         0},
        {"co-browse end",
         [](BusinessAgent& a) { a.ActionEndCB("cb1", "v1"); },
         {"B 555"},
         "cid=cb1",
         0},
        {"shared file",
         [](BusinessAgent& a) { a.ActionSendFreUFile("v1", "2", "f1", "a.txt", 3, kC); },
         {"C 347"},
         "",
         0},
        {"status", [](BusinessAgent& a) { a.ActionSetStatus(2, false); }, every316, "status=2", 1},
        {"logout", [](BusinessAgent& a) { a.ActionLogout(); }, {"A 302", "B 302", "C 302"}, "", 3},
        {"password", [](BusinessAgent& a) { a.ActionChangePassword("o", "n"); }, {"A 323"}, "", 1},
        {"message ID",
         [](BusinessAgent& a) { a.ActionGetRandomID(); },
         {"A 325", "B 325", "C 325"},
         "",
         3},
        {"probe",
         [](BusinessAgent& a) { a.ActionConnectivityTest(); },
         {"A 327", "B 327", "C 327"},
         "",
         3},
        {"chat count",
         [](BusinessAgent& a) { a.ActionFreshChaterCount(); },
         {"A 3003", "B 3003", "C 3003"},
         "",
         0},
        {"info URL", [](BusinessAgent& a) { a.ActionVisitorInfoUrl(); }, {"A 345"}, "", 0},
        {"monitor",
         [](BusinessAgent& a) { a.ActionMonitorOperator(); },
         {"A 401", "B 401", "C 401"},
         "op2",
         3},
        {"unmonitor",
         [](BusinessAgent& a) { a.ActionUnMonitorOperator(); },
         {"A 401", "B 401", "C 401"},
         "op2",
         3},
        {"close operator", [](BusinessAgent& a) { a.ActionCloseOperator(); }, {"A 402"}, "op2", 1},
        {"close by ID",
         [](BusinessAgent& a) { a.ActionCloseOperatorByID("op3"); },
         {"A 402", "B 402", "C 402"},
         "op3",
         3},
        {"operator line",
         [](BusinessAgent& a) { a.ActionSendMsgToOperator("op2", "x", ""); },
         {"A 305"},
         "",
         1},
        {"FAQ", [](BusinessAgent& a) { a.ActionUploadFAQ("x"); }, {"A 406"}, "", 1},
        {"personal FAQ", [](BusinessAgent& a) { a.ActionUploadPersonFAQ("x"); }, {"A 348"}, "", 1},
        {"links", [](BusinessAgent& a) { a.ActionUploadCannedUrl("x"); }, {"A 407"}, "", 1},
        {"favourites", [](BusinessAgent& a) { a.ActionUploadFavor("x"); }, {"A 410"}, "", 1},
        {"delete files", [](BusinessAgent& a) { a.ActionDelFreUFile("x"); }, {"A 346"}, "", 0},
        {"library file", [](BusinessAgent& a) { a.ActionGetFaqFile("5", 1); }, {"A 358"}, "", 0},
        {"knowledge",
         [](BusinessAgent& a) { a.ActionGetFAQLoreXML("q"); },
         {"A 362"},
         "question=q",
         0},
        {"SMS", [](BusinessAgent& a) { a.ActionSendSmsMsg("<b>hi</b>", 1); }, {"A 3001"}, "", 1},
        {"SMS to phone",
         [](BusinessAgent& a) { a.ActionSendSmsMsgToPhone("139", "hi", 1); },
         {"A 3001"},
         "",
         0},
        {"SMS close", [](BusinessAgent& a) { a.ActionClosePhoneVisitorChat(); }, {"A 3004"}, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row, so `queued` counts only the raises made by that row's
        // action.
        EventRecorder events(agent->Events(), {"UpCommandQueued"});
        row.action(*agent);
        std::vector<std::unique_ptr<LMUpMessage>> commands;
        // TakePosted also empties the channels, so each row starts from nothing posted.
        EXPECT_EQ(TakePosted(&commands), row.posted);
        std::set<LMUpMessage*> distinct;
        for (const auto& command : commands) {
            distinct.insert(command.get());
            if (!row.query.empty()) {
                // The URL and the form fields are joined into one string, so the expected fragment
                // may be in either; a form with visitorID=v1 becomes "visitorID=v1&..." after the
                // URL and matches "visitorID=v1".
                const std::string request = command->GetUrl() + "&" + [&] {
                    std::string form;
                    for (const auto& [key, value] : command->GetForm().fields)
                        form += key + "=" + value + "&";
                    return form;
                }();
                EXPECT_NE(request.find(row.query), std::string::npos) << request;
            }
        }
        // If the set of pointers is as large as the list, no single object was handed to two
        // channels.
        EXPECT_EQ(distinct.size(), commands.size()) << "no object is posted twice";
        // The raise count is not always the post count: logout raises three events for three
        // posts, while status raises one for three.
        EXPECT_EQ(static_cast<int>(events.calls.size()), row.queued);
    }
}

TEST_F(Outbound, EveryServerMeansEveryChannelOnceInKeyOrder) {
    // B also stands under a second URL: it still gets one command.
    agent->SetController("http://b2.example/velquin", b);
    // Logout also goes to every channel, so the repeated B must show up only once in the list.
    agent->ActionLogout();
    EXPECT_EQ(TakePosted(), (Strings{"A 302", "B 302", "C 302"}));
    agent->ActionGetRandomID();
    std::vector<std::unique_ptr<LMUpMessage>> commands;
    TakePosted(&commands);
    ASSERT_EQ(commands.size(), 3u);
    // One command per channel in A, B, C order, each carrying its own channel's URL, even though B
    // is registered under two URLs.
    EXPECT_EQ(commands[0]->GetServerUrl(), kServer);
    EXPECT_EQ(commands[1]->GetServerUrl(), kB);
    EXPECT_EQ(commands[2]->GetServerUrl(), kC);
}

TEST_F(Outbound, TheQueuesPostOneCommandACallInTheirFixedOrder) {
    // One item in each of the four queues; only the chat line names a server, B.
    agent->SendSmsMsgList.push_back(std::make_unique<SendSmsMsg>("139", "s", 1));
    agent->SendMsgToOperatorList.push_back(std::make_unique<SendMsgToOperator>("op2", "o"));
    agent->PushList.push_back(std::make_unique<Push>("v1", "http://p.example/"));
    auto line = std::make_unique<SendMsg>("v1", "hi", std::string());
    line->SetServerUrl(kB);
    agent->SendMsgList.push_back(std::move(line));
    Strings order;
    // Five calls: each posts at most one command, and the fifth finds all the queues empty.
    for (int i = 0; i < 5; ++i) {
        agent->InternalSendAllMsg();
        Strings posted = TakePosted();
        order.push_back(posted.empty() ? "-" : posted.front());
        EXPECT_LE(posted.size(), 1u);
    }
    // The fixed order is chat line, push, operator line, SMS; only the chat line goes to its own
    // server B, and the other three go to A.
    EXPECT_EQ(order, (Strings{"B 304", "A 306", "A 305", "A 3001", "-"}));
}

TEST_F(Outbound, LinesTypedInASeriesGoOutAsTheyAreTypedAndShowWhenTheyWentOut) {
    clock->now = 1700000000000;  // 2023-11-15 06:13:20 local (UTC+8)
    agent->ActionSendMsg(v1, "one", false, false, "");
    // Two seconds pass between the first line and the next two, so the time texts differ by two
    // seconds.
    clock->Advance(2000);
    // The display text given here is what the chat shows, while the command carries the plain
    // text.
    agent->ActionSendMsg(v1, "two", false, true, "<b>two</b>");
    agent->ActionSendMsg(v1, "three", true, false, "");
    std::vector<std::unique_ptr<LMUpMessage>> commands;
    EXPECT_EQ(TakePosted(&commands), (Strings{"B 304", "B 304", "B 304"}));
    Strings texts;
    for (const auto& command : commands) texts.push_back(static_cast<SendMsg&>(*command).GetText());
    EXPECT_EQ(texts, (Strings{"one", "two", "three"}));
    // The fourth argument, set on the second call, shows up as IsAutomatic on its command.
    EXPECT_TRUE(static_cast<SendMsg&>(*commands[1]).IsAutomatic());
    // Lines are posted at once, not left in the send queue.
    EXPECT_TRUE(agent->SendMsgList.empty());
    const auto& items = v1->CurChat->Items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Text, "one") << "an empty display text shows the sent text";
    EXPECT_EQ(items[1].Text, "<b>two</b>");
    // Time texts use the "YYYY-MM-DD hh:mm:ss" form, two seconds apart.
    EXPECT_EQ(items[0].TimeText, "2023-11-15 06:13:20");
    EXPECT_EQ(items[1].TimeText, "2023-11-15 06:13:22");
}

// The machine's own zone, as the system clock reads it; restored when the test ends.
class MachineZone {
public:
    // Overrides TZ for the process and calls tzset so the C time functions pick up the new zone.
    explicit MachineZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) saved_ = was;
        // Whether TZ was set is kept apart from its value, because an unset TZ and an empty one
        // are not the same.
        had_ = std::getenv("TZ") != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts back the saved value, or removes TZ if it was unset, and calls tzset again so later
    // tests read the old zone.
    ~MachineZone() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

// A clock at a fixed moment whose zone is the machine's (the system clock's rule).
class MachineClock : public SessionClock {
public:
    // A fixed instant: NowMs returns `now`, and the tick count stays 0.
    int64_t NowMs() const override { return now; }
    int64_t TickMs() const override { return 0; }
    int64_t now = 0;
};

// The console's own lines and the chat starts it writes read as the server's times do
// (UTC+8), whatever the machine's zone, so they interleave with the visitor's lines.
TEST_F(Outbound, TheConsolesOwnTimesReadAsServerTimesInEveryZone) {
    // Three zones with different offsets; the expected texts are the same in each, which shows the
    // times do not follow the machine's zone.
    for (const char* zone : {"UTC", "America/New_York", "Asia/Shanghai"}) {
        SCOPED_TRACE(zone);
        MachineZone machine(zone);
        auto own = std::make_shared<MachineClock>();
        own->now = 1700000000000;  // 2023-11-14 22:13:20 UTC
        // The agent is switched to this iteration's clock before the send, so the line's time
        // comes from `now`.
        agent->SetClock(own);
        agent->ActionSendMsg(v1, "one", false, false, "");
        EXPECT_EQ(v1->CurChat->Items.back().TimeText, "2023-11-15 06:13:20");
        // A phone visitor's first SMS opens a conversation headed by its start.
        const std::string phone = std::string("139") + zone;
        auto sms = std::make_unique<SmsChatMsg>();
        sms->ph = phone;
        sms->ty = "1";
        sms->smsId = "s1";
        sms->text = "hi";
        // The SMS comes in as a down message, the same way the server would deliver it.
        agent->LMDownMessageHandler(std::move(sms));
        PhoneVisitor* visitor = agent->FindPhoneVisitor(phone);
        ASSERT_NE(visitor, nullptr);
        ASSERT_NE(visitor->CurActivity, nullptr);
        ASSERT_FALSE(visitor->CurActivity->Items.empty());
        // Only the heading's date and minute are checked, read as server time.
        EXPECT_NE(visitor->CurActivity->Items.front().Text.find("的对话开始于2023-11-15 06:13"),
                  std::string::npos)
            << visitor->CurActivity->Items.front().Text;
    }
    // Commands posted in the loop are drained and not checked.
    TakePosted();
}

TEST_F(Outbound, AJoinedLineCarriesMyNameAndWritesNoLog) {
    agent->GetOwnOperator()->Name = "Ann";
    agent->ActionSendJoinedMsg(v1, "hi", false, false, "");
    std::vector<std::unique_ptr<LMUpMessage>> commands;
    TakePosted(&commands);
    ASSERT_EQ(commands.size(), 1u);
    // Although the table shows cmd=350 in the request, the command's code is SendMsg's, so its
    // answer goes through the chat-line path.
    EXPECT_EQ(commands[0]->GetCode(), SendMsg::kCode) << "its result is handled as a chat line";
    // The chat item is of the joined kind, and its sender name is taken from the own operator's
    // Name.
    EXPECT_EQ(v1->CurChat->Items.back().Kind, ChattingActivity::kJoined);
    EXPECT_EQ(v1->CurChat->Items.back().SenderName, "Ann");
}

TEST_F(Outbound, ACommandForAServerWithoutChannelIsAnsweredAsFailed) {
    Visitor* lost = MakeVisitor("v2", 1);
    // No controller is registered for this URL.
    lost->ServerUrl = "http://gone.example/velquin";
    OpenChat(*lost);
    EventRecorder events(agent->Events(), {"UpCommandQueued", "UpResponseHandled"});
    agent->ActionPickVisitor(lost);
    // Nothing is posted on any channel.
    EXPECT_EQ(TakePosted(), Strings{});
    // The command is still queued, and it is then answered as failed.
    EXPECT_EQ(events.calls, (Strings{"UpCommandQueued(obj)", "UpResponseHandled(obj)"}))
        << "queued first, answered once the action is done";
    // The failed pick sets the visitor back to state 1, the state it had before the pick.
    EXPECT_EQ(lost->GetState(), 1) << "the failed pick put the visitor back";
    // No controller is created for the unknown URL, and the count stays at the three registered
    // channels.
    EXPECT_EQ(agent->GetControllerByServer("http://gone.example/velquin"), nullptr);
    EXPECT_EQ(agent->ControllerCount(), 3u);

    // A chat line there fails like any other: its failure line and a fresh message ID.
    events.Clear();
    agent->ActionSendMsg(lost, "hello", false, false, "");
    // The failure asks every channel for a new message ID.
    EXPECT_EQ(TakePosted(), (Strings{"A 325", "B 325", "C 325"}));
    ASSERT_EQ(lost->CurChat->Items.size(), 2u);
    EXPECT_NE(lost->CurChat->Items[1].Text.find("消息发送失败"), std::string::npos);
}

TEST_F(Outbound, APushWaitsFiveSecondsOnceTheChatHasLines) {
    const std::string tooOften = "<b><font size='3' color='#ff0000'>您不能频繁推送页面</font></b>";
    // Only the first line of a fresh chat: sent at once.
    v1->CurChat->AddLine(0, ChattingActivity::kPlain, 0, "start");
    agent->ActionPush("http://p.example/1");
    EXPECT_EQ(TakePosted(), Strings{"A 306"});
    // At 3000 ms after the first push it is too soon: nothing is posted and the warning line is
    // added.
    clock->Advance(3000);
    agent->ActionPush("http://p.example/2");
    EXPECT_EQ(TakePosted(), Strings{});
    EXPECT_EQ(v1->CurChat->Items.back().Text, tooOften);
    // At 5000 ms after the first push the next one goes out; the blocked push did not restart the
    // wait, because 3000 + 2000 reaches five seconds counted from the first.
    clock->Advance(2000);
    agent->ActionPush("http://p.example/3");
    EXPECT_EQ(TakePosted(), Strings{"A 306"});
    // The confirmation line shows the pushed address as a link.
    EXPECT_EQ(v1->CurChat->Items.back().Text,
              "<b><font size='3' color='#0088FF'>您推送了一个页面:</font></b><a "
              "href='http://p.example/3' target='_blank'>http://p.example/3</a><br>");
}

TEST_F(Outbound, APushedAddressIsEscapedAndLinkedOnlyForTheWeb) {
    // Each push is ten seconds after the last, so the wait never blocks either one.
    clock->Advance(10000);
    agent->ActionPush("javascript:alert('x')");
    clock->Advance(10000);
    agent->ActionPush("http://p.example/?a='><script>");
    const auto& items = v1->CurChat->Items;
    ASSERT_EQ(items.size(), 2u);
    // An address that is not a web address gets no anchor, and its quotes are escaped as &#39;.
    EXPECT_EQ(items[0].Text.find("<a "), std::string::npos);
    EXPECT_NE(items[0].Text.find("javascript:alert(&#39;x&#39;)"), std::string::npos);
    // A web address is linked, but its quote and angle brackets are escaped inside the href, so no
    // raw tag appears.
    EXPECT_EQ(items[1].Text.find("<script>"), std::string::npos);
    EXPECT_NE(items[1].Text.find("href='http://p.example/?a=&#39;&gt;&lt;script&gt;'"),
              std::string::npos);
}

TEST_F(Outbound, LeavingOnlineAloneAsksFirstAndSendsAfterOkOnly) {
    // Dialogs are recorded, not shown, and the test answers them with AnswerNext.
    Kestrum::Test::ScopedRecordingDialogs dialogs;
    // With op2 busy, the own operator is the only one online.
    op2->Status = Operator::kStatusBusy;
    EventRecorder events(agent->Events(), {"UpCommandQueued"});
    // Leaving online with the ask flag set puts the question first.
    agent->ActionSetStatus(2, true);
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].text, "当前已没有他人同时联机，确认要攺变状态吗?");
    EXPECT_EQ(TakePosted(), Strings{}) << "nothing before the answer";
    // Cancel sends nothing.
    dialogs->AnswerNext(Platform::Box::kIdCancel);
    EXPECT_EQ(TakePosted(), Strings{});

    agent->ActionSetStatus(2, true);
    // After OK the status goes to all three channels.
    dialogs->AnswerNext(Platform::Box::kIdOk);
    EXPECT_EQ(TakePosted(), (Strings{"A 316", "B 316", "C 316"}));
    // Three posts, but only one UpCommandQueued event.
    EXPECT_EQ(events.calls.size(), 1u) << "one event after the walk";

    // Another operator online, going online, or no ask flag: no question.
    op2->Status = Operator::kStatusOnline;
    // Another operator online: no question.
    agent->ActionSetStatus(3, true);
    op2->Status = Operator::kStatusOffline;
    // The ask flag is false: no question.
    agent->ActionSetStatus(3, false);
    agent->GetOwnOperator()->Status = Operator::kStatusBusy;
    // The own operator is busy and is going online: no question.
    agent->ActionSetStatus(1, true);
    // Still only the two questions from above.
    EXPECT_EQ(dialogs->asked.size(), 2u);
    // Nine posts: three calls, three channels each.
    EXPECT_EQ(TakePosted().size(), 9u);
}

TEST_F(Outbound, AnOperatorLineShowsAtOnceWithItsReceiver) {
    clock->now = 1700000000000;
    EventRecorder events(agent->Events(), {"OperatorChatChanged"});
    agent->ActionSendMsgToOperator("op2", "x", "<b>x</b>");
    // An empty receiver means a line to every operator.
    agent->ActionSendMsgToOperator("", "all", "");
    // An unknown receiver name still gives a line, but with no receiver.
    agent->ActionSendMsgToOperator("nobody", "y", "y");
    const auto& items = agent->OperatorChat->Items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].To.lock().get(), op2);
    EXPECT_EQ(items[0].From.lock().get(), agent->GetOwnOperator());
    // The line's time is the clock's current value.
    EXPECT_EQ(items[0].Time, 1700000000000);
    EXPECT_EQ(items[0].Text, "<b>x</b>");
    EXPECT_TRUE(items[1].To.expired()) << "a line to all operators has no receiver";
    EXPECT_TRUE(items[2].To.expired());
    // One OperatorChatChanged event for each line.
    EXPECT_EQ(events.calls.size(), 3u);
}

TEST_F(Outbound, AnSmsReplySendsItsTextAndShowsItsHtml) {
    PhoneVisitor* phone = agent->GetCurPhoneVisitor();
    agent->ActionSendSmsMsg("<b>hello</b>", 1);
    std::vector<std::unique_ptr<LMUpMessage>> commands;
    TakePosted(&commands);
    ASSERT_EQ(commands.size(), 1u);
    // The command carries the text with its tags removed, while the conversation shows the HTML.
    EXPECT_EQ(static_cast<SendSmsMsg&>(*commands[0]).GetText(), "hello");
    EXPECT_EQ(static_cast<SendSmsMsg&>(*commands[0]).GetPhone(), "13800000000");
    ASSERT_EQ(phone->CurActivity->Items.size(), 1u);
    EXPECT_EQ(phone->CurActivity->Items[0].Text, "<b>hello</b>");
    EXPECT_EQ(phone->CurActivity->Items[0].Kind, 0);

    // Without a current conversation, or without a current phone visitor: nothing.
    phone->History.push_back(std::move(phone->CurActivity));
    agent->ActionSendSmsMsg("x", 1);
    agent->SetCurPhoneVisitor(nullptr);
    agent->ActionSendSmsMsg("x", 1);
    agent->ActionClosePhoneVisitorChat();
    // None of the three calls posts anything.
    EXPECT_EQ(TakePosted(), Strings{});
}

TEST_F(Outbound, OperationsWithoutTheirConditionSendNothing) {
    agent->SetCurVisitor(nullptr);
    agent->ActionPush("http://p.example/");
    agent->ActionTyping();
    // With no current visitor, each of these actions returns without posting.
    agent->ActionCloseVisitorChat(false);
    agent->ActionInvitedChat("", "");
    agent->ActionGetVisitorInfo("v1", kB);  // needs some visitor current
    agent->ActionPickVisitor(nullptr);
    agent->ActionMonitorOperator();
    agent->ActionRemoteStep(1, 1);
    agent->ActionStartupCB("http://p.example/");
    EXPECT_EQ(TakePosted(), Strings{});
    agent->SetCurVisitor(v1);
    v1->CurChat = nullptr;  // current, but no open chat
    // Transfer and send need an open chat, so neither posts anything.
    agent->ActionTransferChat("op3", "");
    agent->ActionSendMsg(v1, "x", false, false, "");
    // Typing is sent with no open chat, so B 307 is the only command.
    agent->ActionTyping();
    EXPECT_EQ(TakePosted(), Strings{"B 307"});
}

TEST_F(Outbound, TransfersAndOperationsInProgressSetTheirStates) {
    struct Row {
        const char* name;
        std::function<void(BusinessAgent&)> action;
        int32_t state;
    };
    const std::vector<Row> rows = {
        {"pick", [&](BusinessAgent& a) { a.ActionPickVisitor(v1); }, 8},
        {"close", [](BusinessAgent& a) { a.ActionCloseVisitorChat(false); }, 9},
        {"invite", [](BusinessAgent& a) { a.ActionInvitedChat("", ""); }, 6},
        {"initiate", [](BusinessAgent& a) { a.ActionInitiatedChat(); }, 7},
        {"transfer", [](BusinessAgent& a) { a.ActionTransferChat("op3", ""); }, 4},
        {"accept", [](BusinessAgent& a) { a.ActionAcceptTransfer(false); }, 10},
        {"refuse", [](BusinessAgent& a) { a.ActionRefuseTransfer(""); }, 5},
        {"insert", [](BusinessAgent& a) { a.ActionInsertChatting(); }, 12},
        {"hold up", [](BusinessAgent& a) { a.ActionHoldUpChatting(); }, 12},
        {"close operator", [](BusinessAgent& a) { a.ActionCloseOperator(); }, 15},
        {"monitor", [](BusinessAgent& a) { a.ActionMonitorOperator(); }, 12},
        {"unmonitor", [](BusinessAgent& a) { a.ActionUnMonitorOperator(); }, 13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The state is set to 5 twice, so the previous state is 5 as well, which the check below
        // relies on.
        agent->SetVisitorState(v1, 5);
        agent->SetVisitorState(v1, 5);
        EventRecorder events(agent->Events(), {"DelBalloonMsg"});
        row.action(*agent);
        EXPECT_EQ(v1->GetState(), row.state);
        EXPECT_EQ(v1->GetPrevState(), 5);
        // Only accept and refuse remove v1's balloon message.
        const bool balloon = std::string(row.name) == "accept" || std::string(row.name) == "refuse";
        EXPECT_EQ(events.calls, balloon ? Strings{"DelBalloonMsg(\"v1\", 0)"} : Strings{});
        // The row's commands are drained so they do not reach the next row.
        TakePosted();
    }
}

TEST_F(Outbound, BlockingChangesTheListThenTheStates) {
    VIDPrevent& ids = VIDPrevent::GetInstance();
    IPPrevent& ips = IPPrevent::GetInstance();
    // A listener that reads the list while a state changes must not wait for its lock.
    bool seen = false;
    Util::EventBinding binding;
    binding.Bind(agent->Events().CurVisitorStateChanged,
                 [&] { seen = ids.Contains("v1") || ips.Contains("10.0.0.1"); });
    // The listener sees the ID already listed, so the list changes before the state event is
    // raised.
    agent->PreventVisitor("v1");
    EXPECT_TRUE(seen);
    // The blocked state 16 keeps the chat state 2 as its previous state.
    EXPECT_EQ(v1->GetState(), 16);
    EXPECT_EQ(v1->GetPrevState(), 2);
    agent->PreventVisitor("v1");
    EXPECT_EQ(v1->GetPrevState(), 2) << "listed once; the second block changes nothing";
    EXPECT_EQ(ids.Items(), Strings{"v1"});
    agent->UnPreventVisitor("v1");
    EXPECT_EQ(v1->GetState(), 2);
    EXPECT_FALSE(ids.Contains("v1"));
    // Unblocking an ID that is not listed changes no state.
    agent->UnPreventVisitor("v1");
    EXPECT_EQ(v1->GetState(), 2) << "an ID not listed changes nothing";

    // An address shared by three visitors gives all three their previous state back.
    for (const char* id : {"v1", "v3", "v4"}) {
        Visitor* v = agent->FindVisitor(id) ? agent->FindVisitor(id) : MakeVisitor(id, 0);
        v->IP = "10.0.0.1";
        // v1 goes from 2 to 16, keeping 2 as its previous state, while v3 and v4 are made in state
        // 0 and keep 0.
        agent->SetVisitorState(v, 16);
    }
    ips.Add("10.0.0.1");
    // The address is added twice, and one unblock removes both entries.
    ips.Add("10.0.0.1");
    seen = false;
    agent->UnPreventIP("10.0.0.1");
    EXPECT_FALSE(ips.Contains("10.0.0.1")) << "every equal entry goes";
    EXPECT_EQ(agent->FindVisitor("v1")->GetState(), 2);
    EXPECT_EQ(agent->FindVisitor("v3")->GetState(), 0);
    EXPECT_EQ(agent->FindVisitor("v4")->GetState(), 0);
    // Blocking an unknown visitor lists its ID only.
    agent->PreventVisitor("v:&<b>");
    EXPECT_TRUE(ids.Contains("v:&<b>"));
    agent->UnPreventVisitor("v:&<b>");
}

TEST_F(Outbound, TheChattingQueriesCountFromTheMostUnansweredSeconds) {
    // Moving v1 to state 0 takes it out of the count.
    agent->SetVisitorState(v1, 0);
    Visitor* a = MakeVisitor("a", 2);
    Visitor* b2 = MakeVisitor("b", 18);
    Visitor* c2 = MakeVisitor("c", 4);
    MakeVisitor("monitored", 14);
    MakeVisitor("browsing", 0);
    a->UnansweredSince = 5;
    b2->UnansweredSince = -1;
    c2->UnansweredSince = 40;
    // States 2, 18 and 4 count, while 14 (monitored) and 0 (browsing) do not, so the count is 3.
    EXPECT_EQ(agent->GetChattingVisitorCount(), 3);
    // Positions start at 1 and go from the largest UnansweredSince down: 40 (c), 5 (a), -1 (b).
    EXPECT_EQ(agent->GetChattingVisitorAt(1), c2);
    EXPECT_EQ(agent->GetChattingVisitorAt(2), a);
    EXPECT_EQ(agent->GetChattingVisitorAt(3), b2);
    // Positions past the count, zero or negative all give nullptr.
    EXPECT_EQ(agent->GetChattingVisitorAt(4), nullptr);
    EXPECT_EQ(agent->GetChattingVisitorAt(0), nullptr);
    EXPECT_EQ(agent->GetChattingVisitorAt(-1), nullptr);
    // A visitor that leaves the chat, or the model, is no longer counted.
    agent->SetVisitorState(a, 16);
    agent->EraseVisitor("b");
    EXPECT_EQ(agent->GetChattingVisitorCount(), 1);
    EXPECT_EQ(agent->GetChattingVisitorAt(1), c2);
    // Seconds beyond 32 bits answer none.
    c2->UnansweredSince = int64_t{1} << 40;
    EXPECT_EQ(agent->GetChattingVisitorAt(1), nullptr);
}

}  // namespace
