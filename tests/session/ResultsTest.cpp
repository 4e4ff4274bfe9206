// Command results: the states put back or moved on, the lines written, the retries and
// the events, for results 0, 1 and others, with the visitor present, gone or moved on.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "SessionTestSupport.h"
#include "config/ConfigModule.h"
#include "protocol/down/FAQLore.h"
#include "protocol/down/GetFAQLoreXML.h"
#include "protocol/up/AcceptTransfer.h"
#include "protocol/up/ChangePassword.h"
#include "protocol/up/CloseOperator.h"
#include "protocol/up/ClosePhoneVisitorChat.h"
#include "protocol/up/CloseVisitorChat.h"
#include "protocol/up/EndCB.h"
#include "protocol/up/ExitParticipate.h"
#include "protocol/up/GetRandomID.h"
#include "protocol/up/GetVisitorInfo.h"
#include "protocol/up/HalvexRemoteHelpForOperator.h"
#include "protocol/up/HoldUpChatting.h"
#include "protocol/up/InitiatedChat.h"
#include "protocol/up/InsertChatting.h"
#include "protocol/up/InvitedChat.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/Logout.h"
#include "protocol/up/MonitorOperator.h"
#include "protocol/up/PickVisitor.h"
#include "protocol/up/PushFile.h"
#include "protocol/up/RemoteStep.h"
#include "protocol/up/SendCollectInfoTable.h"
#include "protocol/up/SendQuestionary.h"
#include "protocol/up/SetStatus.h"
#include "protocol/up/SetViewInstantTyping.h"
#include "protocol/up/StartupCB.h"
#include "protocol/up/TransferChat.h"
#include "protocol/up/UploadFAQ.h"
#include "session/BusinessAgent.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Test::EventRecorder;
using Strings = std::vector<std::string>;

namespace {

using Make = std::function<std::unique_ptr<LMUpMessage>()>;

// What a result left behind for the visitor v1.
struct Outcome {
    int32_t state = -1;
    int32_t prev = -1;
    Strings lines;  // the lines the result added to its chat
    Strings events;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "{state " << o.state << ", prev " << o.prev << ", lines [";
    for (const auto& l : o.lines) *os << l << "; ";
    *os << "], events [";
    for (const auto& e : o.events) *os << e << "; ";
    *os << "]}";
}

class Results : public Kestrum::Test::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        LogIn("me", true);
        op2 = MakeOperator("op2", Operator::kStatusOnline);
    }

    void Answer(std::unique_ptr<LMUpMessage> command, int32_t result) {
        agent->LMUpResponseHander(std::make_unique<LMUpResponse>(std::move(command), result));
    }

    // A visitor with an open chat that went from state 1 into `state`; when `movedOn`, a
    // later message moved it on to 16 before the result came.
    Visitor* Prepare(const std::string& id, int32_t state, bool movedOn) {
        Visitor* v = MakeVisitor(id, 1);
        OpenChat(*v, op2);
        agent->SetVisitorState(v, state);
        if (movedOn) agent->SetVisitorState(v, 16);
        return v;
    }

    Operator* op2 = nullptr;
};

TEST_F(Results, StatesArePutBackOrMovedOnAsTheServerAnswered) {
    enum Case { Present, MovedOn };
    struct Row {
        const char* name;
        Make make;
        int32_t inProgress;  // the state the operation set
        int32_t result;
        Case when;
        int32_t state;  // afterwards
    };
    auto pick = [] { return std::make_unique<PickVisitor>("v1"); };
    auto close = [] { return std::make_unique<CloseVisitorChat>("v1", 0); };
    auto invite = [] { return std::make_unique<InvitedChat>("v1", "s", "t"); };
    auto open = [] { return std::make_unique<InitiatedChat>("v1"); };
    auto transfer = [] { return std::make_unique<TransferChat>("v1", "op2", "r"); };
    auto accept = [] { return std::make_unique<AcceptTransfer>("op2", "v1", true, false, ""); };
    auto refuse = [] { return std::make_unique<AcceptTransfer>("op2", "v1", false, false, "r"); };
    auto insert = [] { return std::make_unique<InsertChatting>("v1", "op2"); };
    auto holdUp = [] { return std::make_unique<HoldUpChatting>("v1", "op2"); };
    const std::vector<Row> rows = {
        {"pick failed", pick, 8, 0, Present, 1},
        {"pick failed, moved on", pick, 8, 0, MovedOn, 8},
        {"pick done", pick, 8, 1, Present, 8},
        {"close failed", close, 9, 0, Present, 1},
        {"close failed, moved on", close, 9, 0, MovedOn, 16},
        {"close done", close, 9, 1, Present, 9},
        {"invite failed", invite, 6, 0, Present, 1},
        {"invite failed, moved on", invite, 6, 0, MovedOn, 16},
        {"invite accepted", invite, 6, 1, Present, 17},
        {"open failed", open, 7, 0, Present, 1},
        {"open failed, moved on", open, 7, 0, MovedOn, 16},
        {"open done", open, 7, 1, Present, 7},
        {"transfer failed", transfer, 4, 0, Present, 1},
        {"transfer failed, moved on", transfer, 4, 0, MovedOn, 16},
        {"transfer done", transfer, 4, 1, Present, 4},
        {"accept failed", accept, 10, 0, Present, 1},
        {"accept done", accept, 10, 1, Present, 10},
        {"refusal done", refuse, 5, 1, Present, 1},
        {"refusal failed", refuse, 5, 0, Present, 1},
        {"insert failed", insert, 12, 0, Present, 1},
        {"insert done", insert, 12, 1, Present, 18},
        {"take over failed", holdUp, 12, 0, Present, 1},
        {"take over done", holdUp, 12, 1, Present, 2},
    };
    for (const Row& row : rows) {
        for (int32_t result : {row.result, 2}) {
            SCOPED_TRACE(std::string(row.name) + ", result " + std::to_string(result));
            Visitor* v = Prepare("v1", row.inProgress, row.when == MovedOn);
            const Outcome before{v->GetState(), v->GetPrevState(), {}, {}};
            EventRecorder events(agent->Events(), {"UpResponseHandled", "CurChatChanged"});
            const size_t lines = v->CurChat->Items.size();
            Answer(row.make(), result);
            Outcome after{v->GetState(), v->GetPrevState(), {}, events.calls};
            for (size_t i = lines; i < v->CurChat->Items.size(); ++i)
                after.lines.push_back(v->CurChat->Items[i].Text);
            Outcome expected = before;
            expected.events = {"UpResponseHandled(obj)"};
            if (result != 2 && row.state != before.state) {
                expected.prev = before.state;
                expected.state = row.state;
            }
            EXPECT_EQ(after, expected);
            agent->EraseVisitor("v1");
        }
    }
}

TEST_F(Results, ResultsForVisitorsThatLeftChangeNothing) {
    const std::vector<Make> commands = {
        [] { return std::make_unique<PickVisitor>("gone"); },
        [] { return std::make_unique<CloseVisitorChat>("gone", 0); },
        [] { return std::make_unique<InvitedChat>("gone", "", ""); },
        [] { return std::make_unique<TransferChat>("gone", "op2", ""); },
        [] { return std::make_unique<InsertChatting>("gone", "op2"); },
        [] { return std::make_unique<HoldUpChatting>("gone", "op2"); },
        [] { return std::make_unique<SetViewInstantTyping>("gone", true); },
        [] { return std::make_unique<Push>("gone", "http://p.example/"); },
        [] { return std::make_unique<SendQuestionary>("gone"); },
        [] { return std::make_unique<ExitParticipate>("gone", 1); },
        [] { return std::make_unique<RemoteStep>("gone", 1, 1, "x"); },
        [] { return std::make_unique<StartupCB>("gone", "http://cb.example/"); },
        [] { return std::make_unique<EndCB>("cb", "gone"); },
        [] { return std::make_unique<MonitorOperator>("nobody", true); },
        [] { return std::make_unique<CloseOperator>("nobody"); },
        [] { return std::make_unique<ClosePhoneVisitorChat>("000"); },
    };
    Kestrum::Test::ScopedRecordingDialogs dialogs;
    for (int32_t result : {0, 1, 2}) {
        for (const Make& make : commands) {
            auto command = make();
            SCOPED_TRACE(std::to_string(command->GetCode()) + " result " + std::to_string(result));
            EventRecorder events(agent->Events(),
                                 {"UpResponseHandled", "CurChatChanged", "UpCommandQueued"});
            Answer(std::move(command), result);
            EXPECT_EQ(events.calls.back(), "UpResponseHandled(obj)");
            EXPECT_TRUE(channel->posted.empty());
        }
    }
    // A chat line for a visitor that left: no line, but still a fresh message ID.
    Answer(std::make_unique<SendMsg>("gone", "hi", std::string()), 0);
    EXPECT_EQ(channel->PostedCodes(), std::vector<int32_t>{GetRandomID::kCode});
}

TEST_F(Results, AFailedLineIsShownAndTheMessageIdFetchedUntilTwentyFailures) {
    clock->now = 1700000000000;
    auto* b = Kestrum::Test::AddFakeChannel(*agent, "http://b.example/velquin");
    auto* c = Kestrum::Test::AddFakeChannel(*agent, "http://c.example/velquin");
    Visitor* v = MakeVisitor("v1", 2);
    OpenChat(*v);
    agent->SetCurVisitor(v);
    EventRecorder events(agent->Events(), {"CurChatChanged", "UpResponseHandled"});
    Answer(std::make_unique<SendMsg>("v1", "<i>hi</i><script>x</script>", std::string()), 0);
    EXPECT_EQ(v->CurChat->Items.back().Text,
              "<b><font size='3' color='#ff0000'>消息发送失败: 2023-11-15 06:13:20 </font></b> "
              "<i>hi</i>");
    EXPECT_EQ(events.calls, (Strings{"CurChatChanged()", "UpResponseHandled(obj)"}));
    for (auto* ch : {channel, b, c}) {
        EXPECT_EQ(ch->PostedCodes(), std::vector<int32_t>{GetRandomID::kCode});
        ch->posted.clear();
    }
    agent->EraseVisitor("v1");

    // One server from here: each failure asks again, the twentieth pauses.
    agent->SetController("http://b.example/velquin", channel);
    agent->SetController("http://c.example/velquin", channel);
    int asked = 0;
    for (int failure = 1; failure <= 20; ++failure) {
        auto command = std::make_unique<GetRandomID>();
        Answer(std::move(command), 0);
        asked += static_cast<int>(channel->posted.size());
        channel->posted.clear();
    }
    EXPECT_EQ(agent->GetRandomIDFailCount, 20);
    EXPECT_EQ(asked, 19) << "the twentieth failure sends nothing";
    // A queued line waits; the next failed line starts the fetching anew.
    agent->SendMsgList.push_back(std::make_unique<SendMsg>("v9", "later", std::string()));
    agent->SendMsgList.back()->SetServerUrl(kServer);
    Answer(std::make_unique<SendMsg>("v9", "x", std::string()), 0);
    EXPECT_EQ(agent->GetRandomIDFailCount, 0);
    EXPECT_EQ(channel->PostedCodes(), std::vector<int32_t>{GetRandomID::kCode});
    channel->posted.clear();
    // The fetch succeeds: the next queued line goes out.
    Answer(std::make_unique<GetRandomID>(), 1);
    EXPECT_EQ(channel->PostedCodes(), std::vector<int32_t>{SendMsg::kCode});
    EXPECT_TRUE(agent->SendMsgList.empty());
}

// Sent again while some visitor is current (any one); with nobody current it is not.
TEST_F(Results, AFailedVisitorInfoIsSentAgainThreeTimesInARow) {
    agent->SetCurVisitor(MakeVisitor("shown", 0));
    int sent = 0;
    for (int failure = 0; failure < 4; ++failure) {
        auto command = std::make_unique<GetVisitorInfo>("v1");
        command->SetServerUrl(kServer);
        Answer(std::move(command), 0);
        sent += static_cast<int>(channel->posted.size());
        for (auto& again : channel->posted) EXPECT_EQ(again->GetServerUrl(), kServer);
        channel->posted.clear();
    }
    EXPECT_EQ(sent, 3);
    // The count starts again after a success (and after giving up).
    auto command = std::make_unique<GetVisitorInfo>("v1");
    command->SetServerUrl(kServer);
    Answer(std::move(command), 0);
    EXPECT_EQ(channel->posted.size(), 1u);
    // A server without a channel: tried three times more, then given up; nothing lingers.
    channel->posted.clear();
    auto lost = std::make_unique<GetVisitorInfo>("v2");
    lost->SetServerUrl("http://gone.example/");
    Answer(std::move(lost), 0);
    EXPECT_TRUE(channel->posted.empty());
    // Nobody current: a failure is not sent again; the three tries start afresh later.
    agent->SetCurVisitor(nullptr);
    auto unseen = std::make_unique<GetVisitorInfo>("v3");
    unseen->SetServerUrl(kServer);
    Answer(std::move(unseen), 0);
    EXPECT_TRUE(channel->posted.empty());
    agent->SetCurVisitor(agent->FindVisitor("shown"));
    sent = 0;
    for (int failure = 0; failure < 4; ++failure) {
        auto again = std::make_unique<GetVisitorInfo>("v3");
        again->SetServerUrl(kServer);
        Answer(std::move(again), 0);
        sent += static_cast<int>(channel->posted.size());
        channel->posted.clear();
    }
    EXPECT_EQ(sent, 3);
}

TEST_F(Results, LinesAndEventsOfTheCurrentVisitorsCommands) {
    Kestrum::Test::ScopedRecordingDialogs dialogs;
    Visitor* v = MakeVisitor("v1", 2);
    OpenChat(*v);
    agent->SetCurVisitor(v);
    struct Row {
        const char* name;
        Make make;
        int32_t result;
        Strings lines;
        Strings events;
    };
    const Strings none;
    const std::vector<Row> rows = {
        {"push failed",
         [] { return std::make_unique<Push>("v1", "http://p.example/"); },
         0,
         {"<b><font size='3' color='#ff0000'>页面推送失败:</font></b><a href='http://p.example/' "
          "target='_blank'>http://p.example/</a>"},
         {"CurChatChanged()"}},
        {"push done", [] { return std::make_unique<Push>("v1", "http://p.example/"); }, 1, none,
         none},
        {"typing view on",
         [] { return std::make_unique<SetViewInstantTyping>("v1", true); },
         1,
         none,
         {"ViewInstantTyping()", "CurChatChanged()"}},
        {"remote step sent",
         [] { return std::make_unique<RemoteStep>("v1", 1, 1, "x"); },
         1,
         {"<font size='3' color='#999999'>已发出远程协助邀请，请等待对方回应...</font>"},
         {"CurChatChanged()"}},
        {"remote step failed", [] { return std::make_unique<RemoteStep>("v1", 1, 1, "x"); }, 0,
         none, none},
        {"remote help sent",
         [] { return std::make_unique<HalvexRemoteHelpForOperator>("S", "me", "v1", "2"); },
         1,
         {"<font size='3' color='#999999'>远程控制请求已发，等待访客接受或拒绝！</font>"},
         {"CurChatChanged()"}},
        {"co-browse started",
         [] {
             auto cb = std::make_unique<StartupCB>("v1", "http://page.example/");
             cb->SetCBId("cb-1");
             return cb;
         },
         1,
         {"<font size='3' color='#999999'>您给访客发送了协同浏览请求。</font>"},
         {"CurChatChanged()", "HelpBrowseChanged(\"cb-1\", true, \"v1\")"}},
        {"co-browse ended",
         [] { return std::make_unique<EndCB>("cb", "v1"); },
         1,
         {"<font size='3' color='#999999'>您已关闭了与访客的协同浏览。</font>"},
         {"CurChatChanged()", "HelpBrowseChanged(\"\", false, \"v1\")"}},
        {"co-browse end failed", [] { return std::make_unique<EndCB>("cb", "v1"); }, 0, none, none},
        {"co-browse failed",
         [] { return std::make_unique<StartupCB>("v1", "http://page.example/"); },
         0,
         none,
         {"HelpBrowseChanged(\"\", false, \"v1\")"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EventRecorder events(agent->Events(),
                             {"CurChatChanged", "ViewInstantTyping", "HelpBrowseChanged"});
        const size_t lines = v->CurChat->Items.size();
        Answer(row.make(), row.result);
        Strings added;
        for (size_t i = lines; i < v->CurChat->Items.size(); ++i)
            added.push_back(v->CurChat->Items[i].Text);
        EXPECT_EQ(added, row.lines);
        EXPECT_EQ(events.calls, row.events);
    }
    EXPECT_FALSE(v->CoBrowsing) << "ended";
    EXPECT_TRUE(v->CurChat->Flag) << "the typing view is on";
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].text, "协同浏览失败!");
    EXPECT_EQ(dialogs->asked[0].caption, "Tarvo在线客服平台通知");
}

TEST_F(Results, TheRemoteLinesGoToTheCommandsVisitorNotTheCurrentOne) {
    Visitor* asked = MakeVisitor("v1", 2);
    OpenChat(*asked);
    Visitor* other = MakeVisitor("v2", 2);
    OpenChat(*other);
    agent->SetCurVisitor(other);
    Answer(std::make_unique<RemoteStep>("v1", 1, 1, "x"), 1);
    EXPECT_EQ(asked->CurChat->Items.size(), 1u);
    EXPECT_TRUE(other->CurChat->Items.empty());
}

TEST_F(Results, MonitoringMovesTheOperatorsVisitorsOn) {
    Visitor* alone = Prepare("v1", 12, false);
    Visitor* shared = Prepare("v2", 12, false);
    shared->CurChat->SetParticipants({"op3"});
    op2->Name = "Bob<i>";
    op2->Chats = {alone->CurChat, shared->CurChat};
    clock->now = 1700000000000;

    EventRecorder events(agent->Events(), {"MonitoringOperator", "UnMonitoringOperator"});
    Answer(std::make_unique<MonitorOperator>("op2", true), 1);
    EXPECT_TRUE(op2->Monitored);
    EXPECT_EQ(alone->GetState(), 14);
    EXPECT_EQ(
        alone->CurChat->Items.back().Text,
        "<font size='3' color='#ff8833'>对客服 Bob&lt;i&gt; 的监控开始于2023-11-15 06:13</font>");
    agent->SetVisitorState(alone, 13);
    agent->SetVisitorState(shared, 13);
    Answer(std::make_unique<MonitorOperator>("op2", false), 1);
    EXPECT_FALSE(op2->Monitored);
    EXPECT_EQ(alone->GetState(), 3);
    EXPECT_EQ(shared->GetState(), 20);
    EXPECT_NE(shared->CurChat->Items.back().Text.find("的监控结束于"), std::string::npos);
    EXPECT_EQ(events.calls,
              (Strings{"MonitoringOperator(op:op2)", "UnMonitoringOperator(op:op2)"}));

    // A failure puts back the visitors still in 12 or 13, and the flag.
    agent->SetVisitorState(alone, 12);
    agent->SetVisitorState(shared, 16);
    Answer(std::make_unique<MonitorOperator>("op2", true), 0);
    EXPECT_FALSE(op2->Monitored);
    EXPECT_EQ(alone->GetState(), 3);
    EXPECT_EQ(shared->GetState(), 16);

    // Closing the operator: a failure puts back only the visitors in 15.
    agent->SetVisitorState(alone, 15);
    Answer(std::make_unique<CloseOperator>("op2"), 0);
    EXPECT_EQ(alone->GetState(), 3);
    EXPECT_EQ(shared->GetState(), 16);
    events.Clear();
    EventRecorder closed(agent->Events(), {"OPMClosedOperator"});
    Answer(std::make_unique<CloseOperator>("op2"), 1);
    EXPECT_EQ(closed.calls, Strings{"OPMClosedOperator(op:op2)"});
}

TEST_F(Results, OwnStatusLogoutPasswordAndLibraryResults) {
    struct Row {
        const char* name;
        Make make;
        int32_t result;
        Strings events;
    };
    const std::vector<Row> rows = {
        {"status done",
         [] { return std::make_unique<SetStatus>(2); },
         1,
         {"MyStatusChanged()", "UpResponseHandled(obj)"}},
        {"status failed",
         [] { return std::make_unique<SetStatus>(3); },
         0,
         {"UpResponseHandled(obj)"}},
        {"logout failed",
         [] { return std::make_unique<Logout>(); },
         0,
         {"ForceClose(0, \"退出指令成功发送，但是执行失败\")", "UpResponseHandled(obj)"}},
        {"logout done",
         [] { return std::make_unique<Logout>(); },
         1,
         {"MyStatusChanged()", "ForceClose(1, \"退出指令成功发送，并成功执行\")",
          "UpResponseHandled(obj)"}},
        {"password other",
         [] { return std::make_unique<ChangePassword>("o", "x"); },
         2,
         {"ChangePasswordDone(false)", "UpResponseHandled(obj)"}},
        {"password done",
         [] { return std::make_unique<ChangePassword>("o", "n"); },
         1,
         {"ChangePasswordDone(true)", "UpResponseHandled(obj)"}},
        {"upload other",
         [] { return std::make_unique<UploadFAQ>("x"); },
         7,
         {"UploadFAQDone(obj, false)", "UpResponseHandled(obj)"}},
        {"upload done",
         [] { return std::make_unique<UploadFAQ>("x"); },
         1,
         {"UploadFAQDone(obj, true)", "UpResponseHandled(obj)"}},
        {"knowledge failed",
         [] { return std::make_unique<GetFAQLoreXML>("me", "S", "me", "q", "c"); },
         0,
         {"FAQLoreArrived(null, false)", "UpResponseHandled(obj)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EventRecorder events(agent->Events(),
                             {"MyStatusChanged", "ForceClose", "ChangePasswordDone",
                              "UploadFAQDone", "FAQLoreArrived", "UpResponseHandled"});
        Answer(row.make(), row.result);
        EXPECT_EQ(events.calls, row.events);
    }
    EXPECT_EQ(agent->GetOwnOperator()->Status, Operator::kStatusOffline) << "after the logout";
    EXPECT_EQ(agent->GetOwnOperator()->LoginPassword, "n");
}

TEST_F(Results, SmsFailureAndEnd) {
    // The evaluation settings decide whether an ended SMS chat waits for an evaluation.
    AppConfig::ConfigModule::Load();
    struct Unload {
        ~Unload() { AppConfig::ConfigModule::Unload(); }
    } unload;
    Kestrum::Test::ScopedRecordingDialogs dialogs;
    auto phone = std::make_unique<PhoneVisitor>();
    PhoneVisitor* p = phone.get();
    p->PhoneNumber = "139";
    p->SmsRecordID = "R9";
    p->SmsCount = 4;
    p->CurActivity = std::make_unique<PhoneVisitorActivity>();
    agent->PhoneVisitors["139"] = std::move(phone);
    agent->SetCurPhoneVisitor(p);
    clock->now = 1700000000000;

    EventRecorder events(agent->Events(),
                         {"CurPhoneChatChanged", "SmsChatClosed", "WaitForEvalueComing"});
    Answer(std::make_unique<SendSmsMsg>("139", "a<b", 1), 0);
    ASSERT_EQ(p->CurActivity->Items.size(), 1u);
    EXPECT_EQ(p->CurActivity->Items[0],
              (PhoneVisitorActivity::SmsContentItem{
                  0,
                  "<b><font size='3' color='##ff0000' style=\"white-space:nowrap;\">消息发送失败:"
                  "</font></b>a&lt;b",
                  3}));
    Answer(std::make_unique<ClosePhoneVisitorChat>("139"), 1);
    EXPECT_EQ(p->CurActivity, nullptr);
    ASSERT_EQ(p->History.size(), 1u);
    EXPECT_EQ(p->History[0]->Items.back(),
              (PhoneVisitorActivity::SmsContentItem{0,
                                                    "<b><font size='3' color='#ff8833'>与手机访客 "
                                                    "139 的对话结束于2023-11-15 06:13</font></b>",
                                                    2}));
    EXPECT_EQ(p->SmsCount, 0);
    EXPECT_EQ(agent->GetCurPhoneVisitor(), nullptr);
    EXPECT_EQ(events.calls,
              (Strings{"CurPhoneChatChanged()", "CurPhoneChatChanged()", "SmsChatClosed(ph:139)",
                       "WaitForEvalueComing(obj, 1, false)"}));
    TWaitForEvalue* entry = agent->WaitingEvaluations.Find("R9");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*entry, (TWaitForEvalue{"139", "R9", "139", "139", 0, "", 0, "", "", true}));

    // A failed reply after the conversation ended writes no line through it.
    events.Clear();
    Answer(std::make_unique<SendSmsMsg>("139", "late", 1), 0);
    EXPECT_EQ(events.calls, Strings{"CurPhoneChatChanged()"});
}

TEST_F(Results, EveryRecordIsHandledOnceAndFreedAlsoWhenAStepThrows) {
    Visitor* v = MakeVisitor("v1", 2);
    OpenChat(*v);
    agent->SetCurVisitor(v);
    int handled = 0;
    Util::EventBinding binding;
    binding.Bind(agent->Events().UpResponseHandled, [&](LMUpResponse*) { ++handled; });
    binding.Bind(agent->Events().CurChatChanged, [] { throw std::runtime_error("listener"); });
    EXPECT_THROW(Answer(std::make_unique<Push>("v1", "http://p.example/"), 0), std::runtime_error);
    EXPECT_EQ(handled, 0) << "the throw ends the record's handling";
    Answer(std::make_unique<GetRandomID>(), 1);
    Answer(std::make_unique<LMUpMessage>(9999), 1);  // a code no step knows
    agent->LMUpResponseHander(nullptr);
    EXPECT_EQ(handled, 2);
}

}  // namespace
