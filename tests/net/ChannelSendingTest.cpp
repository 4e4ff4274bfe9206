// The sending thread, the retry threads and the file pusher of a channel, against the
// simulated chat server, with a test window on the GUI side.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "ChannelTestSupport.h"
#include "NetFixture.h"
#include "config/EvalueConfig.h"
#include "net/ChannelState.h"
#include "net/SRAgentController.h"
#include "net/SendMsgRetryThread.h"
#include "net/SendingLiveMessageAgent.h"
#include "platform/Tick.h"
#include "protocol/down/GetFAQLoreXML.h"
#include "protocol/up/AcceptParticipate.h"
#include "protocol/up/AcceptTransfer.h"
#include "protocol/up/ConnectivityTest.h"
#include "protocol/up/DelFreUFile.h"
#include "protocol/up/EndCB.h"
#include "protocol/up/ExitParticipate.h"
#include "protocol/up/FreshChaterCount.h"
#include "protocol/up/GetRandomID.h"
#include "protocol/up/INVITEJOINCHAT.h"
#include "protocol/up/InvitedChat.h"
#include "protocol/up/Logout.h"
#include "protocol/up/PickVisitor.h"
#include "protocol/up/Push.h"
#include "protocol/up/PushFile.h"
#include "protocol/up/SendFreUFile.h"
#include "protocol/up/SendMsg.h"
#include "protocol/up/SendMsgToOperator.h"
#include "protocol/up/SendSmsMsg.h"
#include "protocol/up/SetStatus.h"
#include "protocol/up/SetViewInstantTyping.h"
#include "protocol/up/StartupCB.h"
#include "protocol/up/TransferChat.h"
#include "protocol/up/UploadCannedUrl.h"
#include "protocol/up/UploadFAQ.h"
#include "protocol/up/UploadFavor.h"
#include "protocol/up/UploadPersonFAQ.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Sim::Fault;
using Kestrum::Test::ChannelRig;
using Result = Kestrum::Test::TestWindow::Result;
// Read time-outs at their length, measured on the rig's frozen clock: a slow machine
// cannot make a try time out, only a test that moves the clock on.
constexpr int kOnClock = ChannelRig::kTimeOutsOnClock;

namespace {

// A command of any code, for the routing of codes no class of the catalogue has and for
// handlers that fail: its path (and form) can be made to throw.
class TestCommand : public LMUpMessage {
public:
    // Builds a command whose code is chosen freely; brokenUrl makes GetUrl throw and brokenForm
    // makes GetForm throw, so a handler fails while building its request and nothing of that
    // command reaches the server, which the throwing-handler test checks by request counts of
    // zero.
    explicit TestCommand(int32_t code, bool brokenUrl = false, bool brokenForm = false)
        : LMUpMessage(code), brokenUrl_(brokenUrl), brokenForm_(brokenForm) {}
    // The code goes into the query as cmd, so code 318 gives "/OperatorServer?cmd=318&x=1"; the
    // route still picks the path, and 318 is expected at "/OperatorServer" with GET.
    std::string GetUrl() const override {
        if (brokenUrl_) throw std::runtime_error("a broken command");
        return "/OperatorServer?cmd=" + std::to_string(GetCode()) + "&x=1";
    }
    // Always a form post with msgContent=t unless broken; the route decides whether the form is
    // used at all, since code 318 is expected to go out as GET with no body checked.
    UpForm GetForm() const override {
        if (brokenForm_) throw std::runtime_error("a broken form");
        return {UpMethod::FormPost, {{"msgContent", "t"}}};
    }

private:
    // Both flags are set once at construction and read on each call, so a broken command throws
    // every time it is asked, not just once.
    bool brokenUrl_;
    bool brokenForm_;
};

// Each test makes its own ChannelRig and channel against the simulated server sim_ and the scratch
// folder folder_ that NetFixture provides; one rig is shared across the rows of a table, so later
// rows run on a channel that has already answered earlier ones.
class SendingTest : public Kestrum::Test::NetFixture {
protected:
    // Runs the base setup first, then sets the two server options that every test in this file
    // shares.
    void SetUp() override {
        NetFixture::SetUp();
        sim_.SetPollHoldMs(100);
        sim_.SetAckByLastMsgTime(true);
    }

    // A channel whose sending thread takes commands; the receiving thread stays paused.
    std::unique_ptr<SRAgentController> Sender(ChannelRig& rig) {
        auto c = rig.MakeController(sim_.BaseUrl());
        // A freshly made controller's sending agent starts paused and pauses are counted (see the
        // paused-sender test), so this one Activate lifts exactly that initial pause; the
        // receiving agent is left paused.
        c->GetSendingAgent()->Activate();
        return c;
    }

    // Posts the commands in order and pumps until `results` answers have come.
    static std::vector<Result> Run(ChannelRig& rig, SRAgentController& c,
                                   std::vector<std::unique_ptr<LMUpMessage>> commands,
                                   size_t results) {
        // Results already in the window are counted first so the slice returned below holds only
        // answers that came after this call: with 3 earlier results and results = 1, it waits for
        // a count of at least 4 and returns from index 3 on.
        const size_t before = rig.window.ResultCount();
        // Posted in vector order to the controller, which hands each command to the thread its
        // code routes to; the vector's commands are moved out and left empty.
        for (auto& cmd : commands) c.PostCommand(std::move(cmd));
        // A non-fatal check: when the limit of 15000 passes, a failure is recorded and whatever
        // has come is still returned, so callers index the result only after their own size check.
        EXPECT_TRUE(rig.window.PumpUntil(
            [&] { return rig.window.ResultCount() >= before + results; }, 15000));
        auto all = rig.window.Results();
        // With results = 0 the wait is met at once and the slice is whatever came after the count
        // was taken, often empty.
        return {all.begin() + static_cast<long>(before), all.end()};
    }

    // Turns a pointer to a concrete command into one to LMUpMessage, so lambdas in a table of
    // different command types share one return type for their std::function field.
    static std::unique_ptr<LMUpMessage> One(std::unique_ptr<LMUpMessage> c) { return c; }

    // A one-element vector built by hand, because a braced list cannot move a move-only unique_ptr
    // into the vector.
    static std::vector<std::unique_ptr<LMUpMessage>> List(std::unique_ptr<LMUpMessage> c) {
        std::vector<std::unique_ptr<LMUpMessage>> v;
        v.push_back(std::move(c));
        return v;
    }

    // The worker ("sending", "retryA", ...) whose request carried command `cmd` first.
    static std::string WorkerOf(const Kestrum::Test::EventLog& log, int cmd) {
        // Scans events in logged order and takes the first one whose command field matches, so the
        // worker of the earliest try wins.
        for (auto& e : log.Matching("try ")) {
            // "try <role> <METHOD> <cmd> ..."
            size_t a = e.find(' ', 4), b = e.find(' ', a + 1), d = e.find(' ', b + 1);
            // For "try retryA POST 304 rt=10000 ok=0", a = 10, b = 15 and d = 19, so the command
            // field is "304" and the role returned is "retryA"; an empty string means no try for
            // cmd was logged.
            if (e.substr(b + 1, d - b - 1) == std::to_string(cmd)) return e.substr(4, a - 4);
        }
        return "";
    }
};

TEST_F(SendingTest, EachCommandTakesItsRouteAndComesBackOnce) {
    // One row per command: how to make it, the code it carries, the worker expected to send it,
    // the request's method and path, the retry event values compared as text, and the form body
    // expected for a POST.
    struct Row {
        std::function<std::unique_ptr<LMUpMessage>()> make;
        int cmd;
        const char* worker;
        const char* method;
        const char* path;
        const char* retryValues;  // "" for a request without retries
        std::string body;
    };
    // Bodies show the encoding: Push text "<a>" goes out as "%26lt;a%26gt;", so it is turned into
    // HTML entities and the entities' "&" is then percent-encoded; "r&" becomes "r%26amp;" the
    // same way, while an already encoded "a%2Cb" is sent as given.
    const Row rows[] = {
        {[] { return One(std::make_unique<Logout>()); }, 302, "sending", "GET", "/OperatorServer",
         "", ""},
        {[] { return One(std::make_unique<SetStatus>(2)); }, 316, "sending", "GET",
         "/OperatorServer", "", ""},
        {[] { return One(std::make_unique<EndCB>("cb1", "v1")); }, 555, "sending", "GET",
         "/CBServer", "", ""},
        {[] { return One(std::make_unique<FreshChaterCount>()); }, 3003, "sending", "GET",
         "/OperatorServer", "", ""},
        {[] { return One(std::make_unique<TestCommand>(318)); }, 318, "sending", "GET",
         "/OperatorServer", "", ""},
        {[] { return One(std::make_unique<UploadFavor>("fav")); }, 410, "sending", "POST",
         "/OperatorManagerServer", "", "msgContent=fav"},
        {[] { return One(std::make_unique<InvitedChat>("v1", "s", "c")); }, 314, "sending", "POST",
         "/OperatorServer", "5000/5000/20000", "content=c&settings=s&"},
        {[] { return One(std::make_unique<SendMsgToOperator>("op2", "hi")); }, 305, "sending",
         "POST", "/OperatorServer", "", "msgContent=hi"},
        {[] { return One(std::make_unique<SendMsg>("v1", "hello", "op")); }, 304, "retryA", "POST",
         "/OperatorServer", "10000/5000/25000", "msgContent=hello"},
        {[] { return One(std::make_unique<Push>("v1", "<a>")); }, 306, "retryA", "POST",
         "/OperatorServer", "5000/5000/20000", "msgContent=%26lt;a%26gt;"},
        {[] { return One(std::make_unique<SendSmsMsg>("138", "sms", 1)); }, 3001, "retryA", "POST",
         "/OperatorServer", "5000/5000/20000", "msgContent=sms"},
        {[] {
             auto d = std::make_unique<DelFreUFile>();
             // Text set after construction; the row expects it in the body unchanged, so the "%2C"
             // is not encoded a second time.
             d->SetText("a%2Cb");
             return One(std::move(d));
         },
         346, "retryB", "POST", "/OperatorServer", "10000/10000/30000", "msgContent=a%2Cb"},
        {[] { return One(std::make_unique<SendFreUFile>("2", "v1", "f1", "a.txt", 10)); }, 347,
         "retryB", "GET", "/OperatorServer", "5000/5000/20000", ""},
        {[] { return One(std::make_unique<UploadPersonFAQ>("p")); }, 348, "retryB", "POST",
         "/OperatorServer", "10000/10000/30000", "msgContent=p"},
        {[] {
             return One(
                 std::make_unique<INVITEJOINCHAT>("v1", std::vector<std::string>{"o1"}, "r&"));
         },
         349, "retryB", "POST", "/OperatorServer", "5000/5000/20000", "msgContent=r%26amp;"},
        {[] { return One(std::make_unique<AcceptParticipate>("v1", "o1", "1")); }, 352, "retryB",
         "POST", "/OperatorServer", "5000/5000/20000", ""},
        {[] { return One(std::make_unique<ExitParticipate>("v1", 0)); }, 353, "retryB", "POST",
         "/OperatorServer", "5000/5000/20000", ""},
        {[] { return One(std::make_unique<UploadFAQ>("f")); }, 406, "retryB", "POST",
         "/OperatorManagerServer", "10000/10000/30000", "msgContent=f"},
        {[] { return One(std::make_unique<UploadCannedUrl>("u")); }, 407, "retryB", "POST",
         "/OperatorManagerServer", "10000/10000/30000", "msgContent=u"},
        {[] { return One(std::make_unique<PickVisitor>("v1")); }, 308, "retryC", "GET",
         "/OperatorServer", "5000/5000/20000", ""},
        {[] { return One(std::make_unique<TransferChat>("v1", "o2", "why")); }, 311, "retryC",
         "POST", "/OperatorServer", "10000/10000/30000", "msgContent=why"},
        {[] { return One(std::make_unique<AcceptTransfer>("o1", "v1", true, false, "t")); }, 312,
         "retryC", "POST", "/OperatorServer", "5000/5000/20000", "msgContent=t"},
    };
    // The frozen clock keeps read time-outs from firing on a slow machine; none of these rows
    // meets a fault, so each command is expected to go through on its first try.
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    for (const auto& row : rows) {
        // Tags every failure in this iteration with the row's code, as all rows share one channel.
        SCOPED_TRACE(row.cmd);
        auto results = Run(rig, *channel, List(row.make()), 1);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].code, row.cmd);
        // A nonzero result is success; the simulated server's default answers give one for every
        // route in the table.
        EXPECT_NE(results[0].result, 0);
        EXPECT_EQ(WorkerOf(*rig.events, row.cmd), row.worker);
        // Each code appears once in the table and only one request per code is allowed, which also
        // shows that no row was tried a second time.
        auto requests = sim_.RequestsFor(row.cmd);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, row.method);
        EXPECT_EQ(requests[0].path, row.path);
        // The session ID from the rig's login goes out as a cookie on every route, GET and POST
        // alike.
        EXPECT_EQ(requests[0].Header("Cookie"), "JSESSIONID=SID-1");
        // Every route in this table adds the tm parameter; the knowledge-base request of the
        // special-answers test is the one expected without it.
        EXPECT_TRUE(requests[0].HasParam("tm"));
        // GET rows leave body empty and their bodies are not compared.
        if (std::string(row.method) == "POST") {
            EXPECT_EQ(requests[0].body, row.body);
        }
        // The empty C-string marks a route that logs no retry event; for the others the "msg
        // <worker> <code> <values>" event must appear exactly once.
        if (*row.retryValues) {
            EXPECT_EQ(rig.events->Count("msg " + std::string(row.worker) + " " +
                                        std::to_string(row.cmd) + " " + row.retryValues),
                      1u);
        }
    }
    rig.window.PumpFor(100);
    // The total must equal the 22 rows: a second answer to any command would exceed it, and
    // internal requests such as the ID fetch a chat line makes on the empty store add no result of
    // their own.
    EXPECT_EQ(rig.window.ResultCount(), std::size(rows)) << "no command answered twice";
}

// Codes the sending thread is given but does not handle are dropped without a request and without
// an answer to the window.
TEST_F(SendingTest, IgnoredCodesAreNeitherSentNorAnswered) {
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    for (int code : {301, 303, 313, 317, 321, 322})
        channel->PostCommand(std::make_unique<TestCommand>(code));
    // Posted last on the same sending thread, which keeps posting order, so once its answer is in,
    // the ignored commands ahead of it have been dealt with.
    channel->PostCommand(std::make_unique<Logout>());
    ASSERT_TRUE(rig.window.PumpUntil([&] { return rig.window.ResultCount() == 1; }));
    rig.window.PumpFor(100);
    // A further 100 of pumping still shows one result, so no late answer to an ignored code turns
    // up.
    ASSERT_EQ(rig.window.ResultCount(), 1u);
    EXPECT_EQ(rig.window.Results()[0].code, 302);
    EXPECT_EQ(sim_.Requests().size(), 1u);
    // A retry thread given a code outside its table drops it the same way.
    channel->GetRetryThread(SendMsgRetryThread::Id::B)
        ->PostCommand(std::make_unique<TestCommand>(316));
    // Nothing comes back to wait for, so a fixed pump stands in for a condition.
    rig.window.PumpFor(150);
    EXPECT_EQ(rig.window.ResultCount(), 1u);
    EXPECT_EQ(sim_.Requests().size(), 1u);
}

TEST_F(SendingTest, AHandlerThatThrowsStillAnswersItsCommandOnceWithZero) {
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    auto results = Run(rig, *channel, {}, 0);
    std::vector<std::unique_ptr<LMUpMessage>> cmds;
    // Codes 316, 311 and 304 route to the sending thread and retry threads C and A; the throw
    // happens while each builds its request.
    cmds.push_back(std::make_unique<TestCommand>(316, true));         // sending thread
    cmds.push_back(std::make_unique<TestCommand>(311, false, true));  // retry thread C
    cmds.push_back(std::make_unique<TestCommand>(304, true));         // retry thread A
    cmds.push_back(std::make_unique<Logout>());                       // and life goes on
    // Four answers: one per thrown command plus the logout, which shows each thread keeps taking
    // commands after a handler threw.
    results = Run(rig, *channel, std::move(cmds), 4);
    rig.window.PumpFor(100);
    ASSERT_EQ(rig.window.ResultCount(), 4u);
    // Keyed by code with the last result winning, which is enough since each of the four codes is
    // posted once.
    std::map<int, int> byCode;
    for (auto& r : rig.window.Results()) byCode[r.code] = r.result;
    EXPECT_EQ(byCode[316], 0);
    EXPECT_EQ(byCode[311], 0);
    EXPECT_EQ(byCode[304], 0);
    EXPECT_EQ(byCode[302], 1);
    // No request for any of the three throwing codes reached the server, as the throw comes before
    // sending.
    EXPECT_EQ(sim_.CountCmd(316) + sim_.CountCmd(311) + sim_.CountCmd(304), 0u);
}

TEST_F(SendingTest, SpecialAnswersOfTheSendingThread) {
    // Each row sets the server's raw answer for one code and names the result and detail the
    // window must get for it.
    struct Row {
        const char* name;
        std::function<std::unique_ptr<LMUpMessage>()> make;
        int cmd;
        std::string answer;
        int32_t result;
        std::string detail;  // the ID, the answer text or the co-browse ID
    };
    // Only some codes trim their answer: 362 and 550 drop surrounding blanks and CR LF, while 316
    // answered "1\r\n" gives 0; "4294967297", 2^32 + 1, still counts as success for 316, and 550
    // keeps only a plain token of letters, digits, "_" and "-", refusing spaces, "&", slashes and
    // a query.
    const Row rows[] = {
        {"325 gives the ID", [] { return One(std::make_unique<GetRandomID>()); }, 325, "4711", 1,
         "4711"},
        {"325 answered 0", [] { return One(std::make_unique<GetRandomID>()); }, 325, "0", 0, "0"},
        {"325 answered text", [] { return One(std::make_unique<GetRandomID>()); }, 325, "abc", 0,
         "0"},
        {"362 trimmed answer",
         [] { return One(std::make_unique<GetFAQLoreXML>("op", "S", "n", "q?", "c1")); }, 362,
         "  <faq/>\r\n", 1, "<faq/>"},
        {"362 blank answer",
         [] { return One(std::make_unique<GetFAQLoreXML>("op", "S", "n", "q?", "c1")); }, 362,
         " \r\n ", 0, ""},
        {"550 co-browse ID", [] { return One(std::make_unique<StartupCB>("v1", "http://p")); }, 550,
         "aB9_-z\r\n", 1, "aB9_-z"},
        {"550 ID that is not a plain token fails the start",
         [] { return One(std::make_unique<StartupCB>("v1", "http://p")); }, 550, "a&b #c", 0, ""},
        {"550 ID that would leave the page address fails the start",
         [] { return One(std::make_unique<StartupCB>("v1", "http://p")); }, 550, "x/../../evil?y=1",
         0, ""},
        {"550 empty answer", [] { return One(std::make_unique<StartupCB>("v1", "http://p")); }, 550,
         "", 0, ""},
        {"410 answered with a word", [] { return One(std::make_unique<UploadFavor>("x")); }, 410,
         "ok", 0, ""},
        {"316 answered 2^32 + 1", [] { return One(std::make_unique<SetStatus>(1)); }, 316,
         "4294967297", 1, ""},
        {"316 answered a number and a line break",
         [] { return One(std::make_unique<SetStatus>(1)); }, 316, "1\r\n", 0, ""},
    };
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The answer is set for this row only and cleared right after, so the next row of the same
        // code starts from the server's default unless it sets its own.
        sim_.SetAnswer(row.cmd, row.answer);
        auto results = Run(rig, *channel, List(row.make()), 1);
        sim_.ClearAnswer(row.cmd);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].result, row.result);
        EXPECT_EQ(results[0].detail, row.detail);
        if (row.cmd == 325) {
            // The ID from a 325 answer becomes the channel's stored ID, and so does the "0" given
            // for a zero or non-numeric answer.
            EXPECT_EQ(channel->GetChannelState()->PeekRid(), row.detail);
        }
    }
    // front() is the first of the two 362 requests made by the rows above.
    EXPECT_FALSE(sim_.RequestsFor(362).front().HasParam("tm")) << "the knowledge base has no &tm";
}

TEST_F(SendingTest, TheProbeReportsItsRoundTripAlsoWhenItFails) {
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    auto ok = Run(rig, *channel, List(std::make_unique<ConnectivityTest>()), 1);
    // One error status on the probe's code 327, so the second probe fails.
    sim_.AddFault({Fault::Status500, 327, 1});
    auto failed = Run(rig, *channel, List(std::make_unique<ConnectivityTest>()), 1);
    // The round trip is reported apart from the result, once per probe and for the failed one too,
    // so both probes must leave one speed each.
    ASSERT_TRUE(rig.window.PumpUntil([&] { return rig.window.Speeds().size() == 2; }));
    EXPECT_EQ(ok[0].result, 1);
    EXPECT_EQ(failed[0].result, 0);
    // Neither the good probe nor the failed one reports a negative round trip.
    for (int32_t ms : rig.window.Speeds()) EXPECT_GE(ms, 0);
}

TEST_F(SendingTest, TheTypingViewWaitsOnlyWhileInstantTypingIsOn) {
    for (bool on : {true, false}) {
        // The setting lives in a process-wide instance, so it is set per pass and put back to
        // false after the loop for the tests that follow.
        AppConfig::EvalueConfig::Instance().SetIsViewInstantTyping(on);
        ChannelRig rig(kOnClock);
        auto channel = Sender(rig);
        // Code 310 goes out on the sending thread, so its try is logged as "try sending GET 310".
        Run(rig, *channel, List(std::make_unique<SetViewInstantTyping>("v1", true)), 1);
        auto events = rig.events->Snapshot();
        std::vector<std::string> seen;
        // Collects the sleep events and the 310 try in logged order, cut to ten characters so "try
        // sending GET 310 ..." compares as "try sendin".
        for (auto& e : events)
            if (e.rfind("sleep", 0) == 0 || e.rfind("try sending GET 310", 0) == 0)
                seen.push_back(e.substr(0, 10));
        const std::vector<std::string> expected =
            on ? std::vector<std::string>{"sleep 1200", "try sendin"}
               : std::vector<std::string>{"try sendin"};
        // With instant typing on, one sleep of 1200 comes before the try; with it off the try
        // comes with no sleep.
        EXPECT_EQ(seen, expected);
    }
    AppConfig::EvalueConfig::Instance().SetIsViewInstantTyping(false);
}

TEST_F(SendingTest, ChatLinesCarryTheRidChainAndAPushStartsItAfresh) {
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    std::vector<std::unique_ptr<LMUpMessage>> lines;
    for (const char* text : {"one", "two", "three"})
        lines.push_back(std::make_unique<SendMsg>("v1", text, "op"));
    // Three chat lines on retry thread A, sent one after another.
    Run(rig, *channel, std::move(lines), 3);
    // The empty store fetches an ID (1001); each answer is the next line's ID.
    ASSERT_EQ(sim_.CountCmd(325), 1u);
    auto sent = sim_.RequestsFor(304);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].Param("rid"), "1001");
    EXPECT_EQ(sent[1].Param("rid"), "1002");
    EXPECT_EQ(sent[2].Param("rid"), "1003");
    // Trace: the fetch gives 1001, line one goes with 1001 and is answered 1002, line two with
    // 1002, line three with 1003, and its answer 1004 stays in the store.
    EXPECT_EQ(channel->GetChannelState()->PeekRid(), "1004");

    // A line to an operator on the sending thread goes on with the same chain.
    Run(rig, *channel, List(std::make_unique<SendMsgToOperator>("op2", "hi")), 1);
    // Code 305 on the sending thread takes 1004 from the same store and leaves its answer 1005
    // there.
    EXPECT_EQ(sim_.RequestsFor(305)[0].Param("rid"), "1004");
    EXPECT_EQ(channel->GetChannelState()->PeekRid(), "1005");

    // A file push takes the ID and empties the store: the next line asks for a fresh one.
    folder_->Write("a.bin", "bytes");
    auto push = std::make_unique<PushFile>("v1", 2, folder_->File("a.bin"), 0, 0);
    // A file push is sent to its own server address, so the simulated server's address is set
    // here.
    push->SetServerUrl(sim_.BaseUrl());
    Run(rig, *channel, List(std::move(push)), 1);
    // The push takes 1005 and then empties the store instead of keeping an answer in it.
    EXPECT_EQ(sim_.RequestsFor(331)[0].Param("rid"), "1005");
    EXPECT_EQ(channel->GetChannelState()->PeekRid(), "");
    Run(rig, *channel, List(std::make_unique<SendMsg>("v1", "four", "op")), 1);
    // With the store empty the next chat line fetches again; the server hands out 1006, the number
    // after the last one it gave.
    EXPECT_EQ(sim_.CountCmd(325), 2u);
    EXPECT_EQ(sim_.RequestsFor(304)[3].Param("rid"), "1006");
}

TEST_F(SendingTest, AFailedChatLineLeavesZeroAndTakesAFreshIdItself) {
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    // Seeds the store with "77" so the first try goes without an ID fetch.
    channel->SetRid("77");
    // Three error statuses on 304, enough for every try of retry thread A to fail.
    sim_.AddFault({Fault::Status500, 304, 3});
    // Only log text written after this offset is searched, so earlier tests' lines cannot match.
    const size_t logBefore = Kestrum::Test::LogText().size();
    auto results = Run(rig, *channel, List(std::make_unique<SendMsg>("v1", "lost", "op")), 1);
    EXPECT_EQ(results[0].result, 0);
    EXPECT_EQ(sim_.RequestsFor(304)[0].Param("rid"), "77");
    // The failure line shows the URL as it was sent, not the fresh ID.
    const std::string log = Kestrum::Test::LogText().substr(logBefore);
    const size_t failure = log.find("SEND-MSG-RET-FAIL-0: ");
    ASSERT_NE(failure, std::string::npos);
    // The failure line runs from its prefix to the next newline and must show the URL of the try,
    // which carried rid=77.
    const std::string line = log.substr(failure, log.find('\n', failure) - failure);
    EXPECT_NE(line.find("rid=77"), std::string::npos) << line;
    EXPECT_EQ(line.find("rid=1001"), std::string::npos) << line;
    EXPECT_EQ(channel->GetChannelState()->PeekRid(), "0");
    EXPECT_EQ(sim_.CountCmd(325), 1u);
    // After the failure the store holds "0" while the window's result already carries 1001 from
    // the single fetch made after the failed tries.
    EXPECT_EQ(results[0].rid, "1001") << "the failed line already carries a fresh ID";

    // The SMS line keeps its own answer and leaves the chain alone.
    sim_.SetAnswer(3001, "900");
    results = Run(rig, *channel, List(std::make_unique<SendSmsMsg>("138", "x", 1)), 1);
    EXPECT_EQ(results[0].result, 1);
    EXPECT_EQ(results[0].rid, "900");
    EXPECT_EQ(channel->GetChannelState()->PeekRid(), "0");
}

TEST_F(SendingTest, AFrequentlyUsedFileTakesAFreshIdOnlyWhenOneComes) {
    struct Row {
        // Each row arranges how the ID fetch goes and names the rid the file request must carry;
        // "r0" is the ID the command is made with.
        const char* name;
        std::function<void(Sim::SimChatServer&)> arrange;
        std::string rid;
    };
    // An ID of 55 replaces "r0"; an answer of 0 or a failed fetch leaves "r0" in the request.
    const Row rows[] = {
        {"an ID", [](auto& s) { s.SetAnswer(325, "55"); }, "55"},
        {"an answer of 0", [](auto& s) { s.SetAnswer(325, "0"); }, "r0"},
        {"a failed request",
         [](auto& s) {
             s.AddFault({Fault::Status500, 325, 1});
         },
         "r0"},
    };
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    channel->SetRid("999");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Requests are cleared per row so the single-fetch count and RequestsFor(347).at(0) see
        // this row only.
        sim_.ClearRequests();
        row.arrange(sim_);
        Run(rig, *channel, List(std::make_unique<SendFreUFile>("2", "v1", "f1", "a.txt", 10, "r0")),
            1);
        // Cleared after Run, since the answer must hold while the fetch runs; for the fault row it
        // clears nothing set.
        sim_.ClearAnswer(325);
        EXPECT_EQ(sim_.CountCmd(325), 1u) << "one ID request, on retry thread B";
        EXPECT_EQ(WorkerOf(*rig.events, 325), "retryB");
        EXPECT_EQ(sim_.RequestsFor(347).at(0).Param("rid"), row.rid);
        // The fetched ID goes into this command only: the stored "999" is the same after every
        // row.
        EXPECT_EQ(channel->GetChannelState()->PeekRid(), "999") << "the chain is left alone";
        // Events are cleared so the next row's WorkerOf finds that row's 325 try, not this one's.
        rig.events->Clear();
    }
}

TEST_F(SendingTest, RetriesGrowTheReadTimeOutAndSleepBetweenTries) {
    struct Row {
        std::function<std::unique_ptr<LMUpMessage>()> make;
        int cmd;
        const char* worker;
        // The read time-out of each try, in order; the sleeps between tries are the same for all
        // three workers.
        std::vector<int> readTimeouts;
    };
    const Row rows[] = {
        {[] { return One(std::make_unique<SendMsg>("v1", "x", "op")); },
         304,
         "retryA",
         {10000, 15000, 20000}},
        {[] { return One(std::make_unique<UploadFAQ>("x")); },
         406,
         "retryB",
         {10000, 20000, 30000}},
        {[] { return One(std::make_unique<PickVisitor>("v1")); },
         308,
         "retryC",
         {5000, 10000, 15000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cmd);
        // A fresh rig per row so the events hold this row's tries and sleeps alone.
        ChannelRig rig(kOnClock);
        auto channel = Sender(rig);
        channel->SetRid("5");
        // Three error statuses: every try fails and the result is 0.
        sim_.AddFault({Fault::Status500, row.cmd, 3});
        auto results = Run(rig, *channel, List(row.make()), 1);
        EXPECT_EQ(results[0].result, 0);
        std::vector<int> tried;
        std::vector<std::string> sleeps;
        for (auto& e : rig.events->Snapshot()) {
            // For "try retryA POST 304 rt=10000 ok=0", the text after the method is "304 rt=10000
            // ok=0"; with "cmd=" in front CmdOf reads 304, and the number after "rt=" gives the
            // read time-out 10000.
            if (e.rfind("try " + std::string(row.worker), 0) == 0 &&
                Kestrum::Test::CmdOf("cmd=" + e.substr(e.find(' ', e.find(' ', 4) + 1) + 1)) ==
                    row.cmd)
                tried.push_back(std::stoi(e.substr(e.find("rt=") + 3)));
            // Sleeps are collected from every worker, so three here also means no other thread
            // slept.
            if (e.rfind("sleep", 0) == 0) sleeps.push_back(e);
        }
        EXPECT_EQ(tried, row.readTimeouts);
        EXPECT_EQ(sleeps, (std::vector<std::string>{"sleep 1000", "sleep 2000", "sleep 3000"}));
    }
}

TEST_F(SendingTest, AStalledServerIsTriedAgainAndAWordEndsTheTries) {
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    channel->SetRid("5");
    // The first try waits longer than its read time-out; the second one gets through.
    sim_.AddFault({Fault::Stall, 304, 1});
    channel->PostCommand(std::make_unique<SendMsg>("v1", "x", "op"));
    // The first try has reached the server and is held there; the wait limit scales for a slow
    // machine.
    ASSERT_TRUE(sim_.WaitForCmd(304, 1, Kestrum::Test::WaitLimitMs(5000)));
    ASSERT_TRUE(rig.SettleRequest(304));
    // On the frozen clock 9999 is one short of the first try's read time-out of 10000, so no
    // second try may start within 300 of pumping.
    rig.clock->Advance(9999);
    EXPECT_FALSE(rig.window.PumpUntil([&] { return rig.events->Count("try retryA") > 0; }, 300))
        << "a try outlives its read time-out less a millisecond";
    // The last millisecond ends the first try; the second try, with 15000, is not stalled and
    // succeeds.
    rig.clock->Advance(1);
    ASSERT_TRUE(rig.window.PumpUntil([&] { return rig.window.ResultCount() == 1; }, 15000));
    auto results = rig.window.Results();
    EXPECT_EQ(results[0].result, 1);
    // Exactly two tries, the first logged as failed and the second as good.
    EXPECT_EQ(rig.events->Matching("try retryA POST 304"),
              (std::vector<std::string>{"try retryA POST 304 rt=10000 ok=0",
                                        "try retryA POST 304 rt=15000 ok=1"}));
    EXPECT_EQ(sim_.RequestsFor(304)[0].Param("tm"), sim_.RequestsFor(304)[1].Param("tm"))
        << "a retried post repeats its &tm so the server can drop the copy";
    // Lets the stalled first request end on the server's side.
    sim_.ReleaseStalls();

    // One non-numeric answer to Push, code 306.
    sim_.AddFault({Fault::NotNumeric, 306, 1});
    results = Run(rig, *channel, List(std::make_unique<Push>("v1", "p")), 1);
    EXPECT_EQ(results[0].result, 0);
    EXPECT_EQ(sim_.CountCmd(306), 1u) << "an answer that is not a number is not tried again";
}

TEST_F(SendingTest, APausedSenderKeepsCommandsInOrderUntilItIsActive) {
    ChannelRig rig(kOnClock);
    // Made without Sender, so the sending agent keeps its initial pause.
    auto channel = rig.MakeController(sim_.BaseUrl());
    SendingLiveMessageAgent& sender = *channel->GetSendingAgent();
    channel->PostCommand(std::make_unique<SetStatus>(1));
    channel->PostCommand(std::make_unique<SetStatus>(2));
    rig.window.PumpFor(150);
    EXPECT_EQ(sim_.Requests().size(), 0u) << "made paused";
    // Deactivate adds a second pause and Activate removes one, leaving the initial pause in place.
    sender.Deactivate();
    sender.Activate();
    rig.window.PumpFor(100);
    EXPECT_EQ(sim_.Requests().size(), 0u) << "pauses are counted";
    // This Activate lifts the last pause and the queued commands go out.
    sender.Activate();
    ASSERT_TRUE(rig.window.PumpUntil([&] { return rig.window.ResultCount() == 2; }));
    auto sent = sim_.RequestsFor(316);
    ASSERT_EQ(sent.size(), 2u);
    // Sent in the order posted: status 1 before status 2.
    EXPECT_EQ(sent[0].Param("status"), "1");
    EXPECT_EQ(sent[1].Param("status"), "2");
}

TEST_F(SendingTest, StopEndsEachThreadAfterWhatWasPostedBeforeAndAnswersTheRestWithZero) {
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    // An upload whose first two tries stall: the stop comes during the second one.
    sim_.AddFault({Fault::Stall, 406, 2});
    channel->PostCommand(std::make_unique<UploadFAQ>("big"));
    // SetStatus goes to the sending thread, so it is sent and answered while retry thread B is
    // held by the upload.
    channel->PostCommand(std::make_unique<SetStatus>(1));
    ASSERT_TRUE(sim_.WaitForCmd(406, 1, Kestrum::Test::WaitLimitMs(5000)));
    ASSERT_TRUE(rig.SettleRequest(406));
    // On the frozen clock this ends the first try at its read time-out of 10000; the second try
    // starts with 20000.
    rig.clock->Advance(10000);  // the first try's read time-out
    ASSERT_TRUE(sim_.WaitForCmd(406, 2, Kestrum::Test::WaitLimitMs(5000)));
    ASSERT_TRUE(rig.SettleRequest(406));
    // The stop comes while the second try is in hand and after SetStatus 1 was posted.
    channel->Stop();
    // Posted after the stop, so it is answered with 0 and never sent.
    channel->PostCommand(std::make_unique<SetStatus>(2));
    // Ends the second try at its read time-out of 20000, and the third try finishes the upload.
    rig.clock->Advance(20000);  // the second try's
    ASSERT_TRUE(rig.window.PumpUntil([&] { return rig.window.ResultCount() == 3; }));
    std::map<std::string, int32_t> results;
    // Counts results by "code/result", so "316/1" and "316/0" are told apart.
    for (auto& r : rig.window.Results())
        results[std::to_string(r.code) + "/" + std::to_string(r.result)]++;
    EXPECT_EQ(results["406/1"], 1) << "the upload in hand is finished, on its third try";
    EXPECT_EQ(results["316/1"], 1) << "posted before the stop: sent";
    EXPECT_EQ(results["316/0"], 1) << "posted after the stop: answered unsent";
    // Only the SetStatus posted before the stop reached the server.
    EXPECT_EQ(sim_.CountCmd(316), 1u);
    // Each retry thread and the sending agent must stop running once what they had in hand is
    // done.
    for (auto id :
         {SendMsgRetryThread::Id::A, SendMsgRetryThread::Id::B, SendMsgRetryThread::Id::C})
        EXPECT_TRUE(
            rig.window.PumpUntil([&] { return !channel->GetRetryThread(id)->IsRunning(); }, 3000));
    EXPECT_TRUE(
        rig.window.PumpUntil([&] { return !channel->GetSendingAgent()->IsRunning(); }, 3000));
    // Lets the stalled upload requests end on the server's side.
    sim_.ReleaseStalls();
}

TEST_F(SendingTest, DestroyingAChannelCutsRetriesShortAndStillAnswersEveryCommand) {
    ChannelRig rig(1);  // real read time-outs: 10 s and more per try
    auto channel = Sender(rig);
    // Every 304 request stalls for 60000, longer than any bound in this test.
    sim_.AddFault({Fault::Stall, 304, -1, 60000});
    channel->SetRid("5");
    channel->PostCommand(std::make_unique<SendMsg>("v1", "a", "op"));
    // Both chat lines go to retry thread A: the first is in flight, the second waits behind it.
    channel->PostCommand(std::make_unique<SendMsg>("v1", "b", "op"));
    ASSERT_TRUE(sim_.WaitForCmd(304, 1, Kestrum::Test::WaitLimitMs(5000)));
    const int64_t start = Platform::SteadyMs();
    // Destroying the controller has to end the stalled try rather than wait for its read time-out.
    channel.reset();
    // Cut short, not a try's read time-out waited out (10 s): room for a loaded machine.
    EXPECT_LT(Platform::SteadyMs() - start, 8000);
    rig.window.PumpFor(50);
    auto results = rig.window.Results();
    // Both chat lines are answered with 0: the one cut short and the one still queued.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].result, 0);
    EXPECT_EQ(results[1].result, 0);
    sim_.ReleaseStalls();
}

class FilePushTest : public SendingTest {
protected:
    // Writes the bytes to a new file f<n>.bin, so each push in a test has its own name; the server
    // address defaults to the simulated server.
    std::unique_ptr<PushFile> MakePush(const std::string& bytes, std::string server = {}) {
        folder_->Write("f" + std::to_string(++n_) + ".bin", bytes);
        auto push = std::make_unique<PushFile>(
            "v1", 2, folder_->File("f" + std::to_string(n_) + ".bin"), 0, 0);
        push->SetServerUrl(server.empty() ? sim_.BaseUrl() : server);
        return push;
    }
    // Counts the files written in this test; after MakePush it names the latest file, which the
    // expected query uses.
    int n_ = 0;
};

TEST_F(FilePushTest, TheFileGoesUpAsTheRawBodyAndOnlyAnAnswerOfOneIsSuccess) {
    struct Row {
        const char* name;
        std::function<void(Sim::SimChatServer&)> arrange;
        int32_t result;
    };
    // Only the exact answer "1" is success; unlike 362 and 550, "1\r\n" is not trimmed here and
    // fails, as do "11", "0", an empty answer, a dropped connection and an error status.
    const Row rows[] = {
        {"1", [](auto& s) { s.SetAnswer(331, "1"); }, 1},
        {"0", [](auto& s) { s.SetAnswer(331, "0"); }, 0},
        {"empty", [](auto& s) { s.SetAnswer(331, ""); }, 0},
        {"11", [](auto& s) { s.SetAnswer(331, "11"); }, 0},
        {"1 and a line end", [](auto& s) { s.SetAnswer(331, "1\r\n"); }, 0},
        {"connection dropped",
         [](auto& s) {
             s.AddFault({Fault::Reset, 331, 1});
         },
         0},
        {"error status",
         [](auto& s) {
             s.AddFault({Fault::Status500, 331, 1});
         },
         0},
    };
    // Only log text after this offset is searched for the failed uploads.
    const size_t logBefore = Kestrum::Test::LogText().size();
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    // The explicit length 14 keeps the NUL byte, which a plain C-string constructor would stop at:
    // 2 + 6 + 1 + 5 bytes; splitting the literal keeps "\x01" from taking the hex letter "b" of
    // "binary" into its escape.
    const std::string bytes(
        "\x00\x01"
        "binary"
        "\xff"
        " data",
        14);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim_.ClearRequests();
        row.arrange(sim_);
        // Set before each row because every push empties the store.
        channel->SetRid("42");
        auto results = Run(rig, *channel, List(MakePush(bytes)), 1);
        sim_.ClearAnswer(331);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].result, row.result);
        auto req = sim_.RequestsFor(331).at(0);
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.path, "/OperatorServer");
        // Everything before "&tm=" is fixed: fna is the file name, fsz=14 the byte count, rid=42
        // the stored ID, and jsessionid stays empty while the session goes in the cookie.
        EXPECT_EQ(req.query.substr(0, req.query.find("&tm=")),
                  "cmd=331&pid=v1&ptp=2&fna=f" + std::to_string(n_) +
                      ".bin&fsz=14&act=0&rid=42&isFreUFile=0&jsessionid=");
        EXPECT_EQ(req.Header("Cookie"), "JSESSIONID=SID-1");
        EXPECT_EQ(req.Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)")
            << "the upload client names itself, not as the request layer";
        // The file is the raw body: no form type, none of the layer's own headers.
        EXPECT_EQ(req.Header("Content-Type"), "");
        EXPECT_EQ(req.Header("Accept-Encoding"), "");
        EXPECT_EQ(req.Header("Accept-Language"), "");
        EXPECT_EQ(req.Header("Accept"), "text/html, */*");
        // The raw bytes, NUL and 0xff included, are compared on the success row only.
        if (row.result) {
            EXPECT_EQ(req.body, bytes);
        }
        EXPECT_EQ(channel->GetChannelState()->PeekRid(), "") << "the store is emptied";
    }
    // The failed uploads are logged with the transfer's own message.
    const std::string log = Kestrum::Test::LogText().substr(logBefore);
    // Walks every error line of FilePusher::Execute and needs at least one that holds the 500 of
    // the error-status row.
    bool statusLogged = false;
    for (size_t at = log.find("[error]  FilePusher::Execute   "); at != std::string::npos;
         at = log.find("[error]  FilePusher::Execute   ", at + 1))
        statusLogged = statusLogged ||
                       log.substr(at, log.find('\n', at) - at).find("500") != std::string::npos;
    EXPECT_TRUE(statusLogged) << log;
}

TEST_F(FilePushTest, APushToAServerWithoutAChannelFailsWithoutARequest) {
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    // The address points where the simulated server is not, so the push fails and no 331 request
    // reaches the simulated server.
    auto results = Run(rig, *channel, List(MakePush("x", "http://127.0.0.1:9")), 1);
    EXPECT_EQ(results[0].result, 0);
    EXPECT_EQ(sim_.CountCmd(331), 0u);
}

TEST_F(FilePushTest, TwoPushesAtOnceEachCarryTheirOwnId) {
    ChannelRig rig(kOnClock);
    auto channel = Sender(rig);
    // The first answer comes late by more than a loaded machine may take between the two.
    const int late = Kestrum::Test::WaitLimitMs(3000);
    // Delays the answers to both 331 requests by late.
    sim_.AddFault({Fault::Delay, 331, 2, late});
    std::vector<std::unique_ptr<LMUpMessage>> pushes;
    pushes.push_back(MakePush("first"));
    pushes.push_back(MakePush("second"));
    auto results = Run(rig, *channel, std::move(pushes), 2);
    ASSERT_EQ(results.size(), 2u);
    // Both pushes succeed.
    EXPECT_EQ(results[0].result + results[1].result, 2);
    auto reqs = sim_.RequestsFor(331);
    ASSERT_EQ(reqs.size(), 2u);
    // Each push carries its own ID, not one shared from the store.
    EXPECT_NE(reqs[0].Param("rid"), reqs[1].Param("rid"));
    // The second request reached the server less than late after the first, so it did not wait for
    // the first one's delayed answer.
    EXPECT_LT(reqs[1].receivedMs - reqs[0].receivedMs, late)
        << "the second did not wait for the first";
}

}  // namespace
