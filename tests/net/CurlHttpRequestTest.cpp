/*
 * Runs the channel's CurlHttpRequest against the simulated chat server and a raw HTTP server. The
 * tests cover client headers, form bodies, session cookies, the retry loops of Post_MSG and
 * Get_MSG, reply caps, read timeouts, stop signals, log masking and certificate checks. The
 * fixture hands out requests that record their retry pauses and per-attempt read timeouts instead
 * of sleeping, so a test can compare the exact sequences. Faults queued on the simulator by
 * command number decide how each attempt ends. Tests that use a real sleeper or a second thread
 * first wait until the simulator has the request, so the stop lands while it is held.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "NetFixture.h"
#include "net/CurlHttpRequest.h"
#include "net/HttpRequestFactory.h"
#include "platform/AsciiText.h"
#include "platform/WorkerThread.h"
#include "sim/RawHttpServer.h"
#include "sim/SimSocket.h"
#include "support/DebugLines.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Net;
using Kestrum::Sim::Fault;
using Kestrum::Sim::FaultSpec;

namespace {

// Fixture whose requests report into two vectors that the tests read back: sleeps_ gets every
// retry pause in milliseconds and attempts_ gets every attempt with its read timeout. Both start
// empty for each test. Tests that loop over rows clear them by hand when they need a fresh
// sequence.
class HttpRequestTest : public Kestrum::Test::NetFixture {
protected:
    // A request whose retry sleeps are recorded instead of slept.
    std::unique_ptr<CurlHttpRequest> MakeRequest() {
        auto r = HttpRequestFactory::CreateChannelRequest();
        // The sleeper records the pause and returns true at once without waiting, so retry tests
        // run instantly and their pause sequence can be checked.
        r->SetSleeper([this](std::chrono::milliseconds ms) {
            sleeps_.push_back(static_cast<int>(ms.count()));
            return true;
        });
        r->SetAttemptObserver(
            [this](const CurlHttpRequest::Attempt& a) { attempts_.push_back(a); });
        return r;
    }
    std::string Url(const std::string& pathAndQuery) { return sim_.BaseUrl() + pathAndQuery; }
    // Collects the read timeout of each recorded attempt in attempt order, for example {5000,
    // 10000, 15000} for three Post_MSG tries.
    std::vector<int> ReadTimeouts() const {
        std::vector<int> out;
        for (auto& a : attempts_) out.push_back(a.readTimeoutMs);
        return out;
    }

    std::vector<int> sleeps_;
    std::vector<CurlHttpRequest::Attempt> attempts_;
};

}  // namespace

// A single GET checks the fixed client headers. It also checks that no Cookie or Content-Type line
// is sent while no session has been set.
TEST_F(HttpRequestTest, GetReturnsTheBodyAndSendsTheClientHeaders) {
    auto r = MakeRequest();
    sim_.SetAnswer(327, "pong");
    std::string reply;
    ASSERT_TRUE(r->Get(Url("/OperatorServer?cmd=327"), reply));
    EXPECT_EQ(reply, "pong");
    auto req = sim_.Requests().at(0);
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.Header("User-Agent"), "Kestrum.Velquin.Operator");
    EXPECT_EQ(req.Header("Accept"), "text/html, */*");
    EXPECT_EQ(req.Header("Accept-Encoding"), "UTF-8");
    EXPECT_EQ(req.Header("Accept-Language"), "zh-cn");
    EXPECT_EQ(req.HeaderCount("Cookie"), 0u) << "no session header before one is set";
    EXPECT_EQ(req.HeaderCount("Content-Type"), 0u);
    EXPECT_EQ(ReadTimeouts(), std::vector<int>{19000}) << "interval 20000 − 1000";
}

TEST_F(HttpRequestTest, PostSendsTheFormBodyLayouts) {
    struct Row {
        FormFields fields;
        std::string body;
    };
    // Layouts: a single field gets no trailing '&', while two or more fields each end with '&',
    // the last included. No fields give an empty body. Values go out unencoded, so '&' and '%20'
    // in msgContent reach the server exactly as typed.
    const std::vector<Row> rows = {
        {{{"msgContent", "x"}}, "msgContent=x"},
        {{{"a", "1"}, {"b", "2"}}, "a=1&b=2&"},
        {{}, ""},
        {{{"msgContent", "a&b=c%20d"}}, "msgContent=a&b=c%20d"},
    };
    auto r = MakeRequest();
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string reply;
        ASSERT_TRUE(r->Post(Url("/OperatorServer?cmd=410"), rows[i].fields, reply));
        EXPECT_EQ(reply, "1");
        // One request object serves every row and nothing else talks to the server, so row i's
        // request is the i-th the server recorded.
        auto req = sim_.Requests().at(i);
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.body, rows[i].body);
        EXPECT_EQ(req.Header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(req.HeaderCount("Expect"), 0u);
    }
}

TEST_F(HttpRequestTest, SessionHeaderGoesOnTheWireExactlyAndEveryRequestUsesAFreshConnection) {
    // The raw server keeps the exact bytes of each request head, which parsed headers would hide.
    // This lets the test require 'Cookie:JSESSIONID=S1' with no space after the colon.
    Sim::RawHttpServer raw;
    ASSERT_TRUE(raw.Start());
    auto r = MakeRequest();
    EXPECT_EQ(r->GetSessionId(), "");
    r->SetSessionId("S1");
    EXPECT_EQ(r->GetSessionId(), "S1");
    std::string reply;
    ASSERT_TRUE(r->Get(raw.BaseUrl() + "/OperatorServer?cmd=327", reply));
    ASSERT_TRUE(r->Post(raw.BaseUrl() + "/OperatorServer?cmd=410", {{"msgContent", "x"}}, reply));
    auto requests = raw.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].head.rfind("GET /OperatorServer?cmd=327 HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[0].head.find("\r\nCookie:JSESSIONID=S1\r\n"), std::string::npos)
        << requests[0].head;
    EXPECT_EQ(requests[1].head.rfind("POST /OperatorServer?cmd=410 HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[1].head.find("\r\nCookie:JSESSIONID=S1\r\n"), std::string::npos);
    EXPECT_EQ(requests[1].body, "msgContent=x");
    // The server kept the first connection open; the client still opened a new one.
    EXPECT_EQ(requests[0].connection, 0);
    // The raw server numbers the connections it accepts, so 0 and then 1 shows the POST did not
    // reuse the GET's socket.
    EXPECT_EQ(requests[1].connection, 1);
}

// A session ID taken from a cookie is announced on the debugger output, masked.
TEST_F(HttpRequestTest, SessionCookieIsTakenOnlyWhenItsIdIsPlain) {
    struct Row {
        const char* setCookie;  // "" for no cookie at all
        const char* sessionAfter;
        std::vector<std::string> traced;  // the debugger lines of the header
    };
    // Each row answers one GET with the given Set-Cookie and checks the session afterwards.
    // ABC-123 is taken, while values holding '.', '_' or '%' leave OLD. So do a lower-case cookie
    // name and no cookie at all. An empty value is taken and empties the session.
    const Row rows[] = {
        {"JSESSIONID=ABC-123; Path=/", "ABC-123", {"Cookie:JSESSIONID=***"}},
        {"JSESSIONID=ABC.node1; Path=/", "OLD", {}},
        {"JSESSIONID=AB_C; Path=/", "OLD", {}},
        {"JSESSIONID=A%2FB", "OLD", {}},
        {"other=1; Path=/", "OLD", {}},
        {"", "OLD", {}},
        {"JSESSIONID=; Path=/", "", {"Cookie:JSESSIONID="}},
        {"jsessionid=lower", "OLD", {}},
    };
    Kestrum::Test::DebugLines trace;
    Sim::RawHttpServer raw;
    ASSERT_TRUE(raw.Start());
    for (const auto& row : rows) {
        std::string cookie =
            *row.setCookie ? std::string("Set-Cookie: ") + row.setCookie + "\r\n" : "";
        raw.SetResponse("HTTP/1.1 200 OK\r\n" + cookie + "Content-Length: 2\r\n\r\nok");
        // A fresh request per row, preset to OLD, so a refused cookie shows up as OLD and nothing
        // carries over between rows.
        auto r = MakeRequest();
        r->SetSessionId("OLD");
        // Cleared after SetSessionId, so only the lines written during this row's GET are
        // compared.
        trace.Clear();
        std::string reply;
        ASSERT_TRUE(r->Get(raw.BaseUrl() + "/OperatorServer?cmd=301", reply));
        EXPECT_EQ(r->GetSessionId(), row.sessionAfter) << row.setCookie;
        // Whatever the cookie, the request keeps exactly one custom header, so a taken session
        // replaces the old header instead of adding a second one.
        EXPECT_EQ(r->CustomHeaders().size(), 1u);
        std::vector<std::string> traced;
        for (const std::string& line : trace.Lines())
            if (line.find("JSESSIONID") != std::string::npos) traced.push_back(line);
        EXPECT_EQ(traced, row.traced) << row.setCookie;
    }
}

TEST_F(HttpRequestTest, LoginCookieOfTheSimulatedServerBecomesTheSessionHeader) {
    // The simulator sets ABC-123 as the cookie of its login answer. GetEx on the login command
    // takes it, and the next plain Get must send it back.
    sim_.SetSessionId("ABC-123");
    auto r = MakeRequest();
    std::string reply;
    ASSERT_TRUE(r->GetEx(Url("/OperatorServer?cmd=301&companyID=c"), reply));
    EXPECT_EQ(r->GetSessionId(), "ABC-123");
    ASSERT_TRUE(r->Get(Url("/OperatorServer?cmd=327"), reply));
    EXPECT_EQ(sim_.Requests().back().Header("Cookie"), "JSESSIONID=ABC-123");

    // A route suffix leaves the header as it was.
    sim_.AddFault({Fault::RouteCookie, 327});
    ASSERT_TRUE(r->Get(Url("/OperatorServer?cmd=327"), reply));
    EXPECT_EQ(r->GetSessionId(), "ABC-123");
}

// A session ID taken from an answer's cookie goes back only to the scheme, host and port
// that set it, however many other servers one kept client asks in between; a session the
// caller sets goes to every server. The picture server sets a cookie on demand; it and the
// chat server record what reaches them.
TEST_F(HttpRequestTest, ASessionCookieGoesBackOnlyToTheServerThatSetIt) {
    Sim::RawHttpServer pictures;
    ASSERT_TRUE(pictures.Start());
    sim_.SetSessionId("CHAT-1");  // set by the login command's answer
    const std::string byName = "http://localhost:" + std::to_string(pictures.Port());
    // The value of the Cookie line that a raw request head carries, "" for none.
    const auto cookieOf = [](const std::string& head) {
        const size_t at = head.find("\r\nCookie:");
        if (at == std::string::npos) return std::string();
        // 9 is the length of "\r\nCookie:" (2 + 7), so from is the first byte after the colon. The
        // value runs to the next CRLF.
        const size_t from = at + 9;
        return std::string(
            Platform::TrimControls(head.substr(from, head.find("\r\n", from) - from)));
    };
    struct Step {
        std::string url;
        const char* setCookie;  // the Set-Cookie of the picture server's answer, "" for none
        const char* sent;       // the Cookie line the asked server got, "" for none
        const char* sessionAfter;
    };
    // Trace: step 1 takes PIC-1 from the picture server. Steps 2 and 3 send nothing, because the
    // chat server and 'localhost' are other origins. Step 4 returns PIC-1 to the server that set
    // it. Step 5's login answer switches the session to CHAT-1, which then reaches only the chat
    // server in steps 6 to 8. Step 9's dotted cookie is refused, so step 10 still sends CHAT-1.
    const Step steps[] = {
        {pictures.BaseUrl() + "/p/a.png", "JSESSIONID=PIC-1; Path=/", "", "PIC-1"},
        {Url("/OperatorServer?cmd=327"), "", "", "PIC-1"},
        // Another name of the same address and port is another host.
        {byName + "/p/b.png", "", "", "PIC-1"},
        {pictures.BaseUrl() + "/p/c.png", "", "JSESSIONID=PIC-1", "PIC-1"},
        {Url("/OperatorServer?cmd=301&companyID=c"), "", "", "CHAT-1"},
        {pictures.BaseUrl() + "/p/d.png", "", "", "CHAT-1"},
        {byName + "/p/e.png", "", "", "CHAT-1"},
        {Url("/OperatorServer?cmd=327"), "", "JSESSIONID=CHAT-1", "CHAT-1"},
        // A cookie that is not taken leaves the session and where it goes as they were.
        {pictures.BaseUrl() + "/p/f.png", "JSESSIONID=PIC.node1", "", "CHAT-1"},
        {Url("/OperatorServer?cmd=327"), "", "JSESSIONID=CHAT-1", "CHAT-1"},
    };
    // One client kept for every request and keeping its connections, as a picture thread's.
    auto r = MakeRequest();
    // With reuse on, one client and its open connections serve every step, so the cookie rule is
    // checked across kept sockets to different hosts.
    r->SetReuseConnections(true);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.url);
        const std::string setCookie =
            *step.setCookie ? std::string("Set-Cookie: ") + step.setCookie + "\r\n" : "";
        pictures.SetResponse("HTTP/1.1 200 OK\r\n" + setCookie + "Content-Length: 2\r\n\r\nok");
        const size_t chatBefore = sim_.Requests().size();
        const size_t picturesBefore = pictures.Requests().size();
        std::string reply;
        ASSERT_TRUE(r->Get(step.url, reply)) << r->LastError();
        const auto chat = sim_.Requests();
        const auto raw = pictures.Requests();
        // The deltas of both servers are summed, so a step whose request reached neither server,
        // or both, fails here.
        ASSERT_EQ(chat.size() - chatBefore + raw.size() - picturesBefore, 1u);
        // The Cookie value is read from whichever server got the request: the parsed header on
        // sim_, or the raw head on pictures.
        const std::string sent =
            chat.size() > chatBefore ? chat.back().Header("Cookie") : cookieOf(raw.back().head);
        EXPECT_EQ(sent, step.sent);
        EXPECT_EQ(r->GetSessionId(), step.sessionAfter);
    }

    // A session the caller sets goes to every server, as it always has.
    r->SetSessionId("S1");
    pictures.SetResponse("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    std::string reply;
    for (const std::string& url : {pictures.BaseUrl() + "/p/g.png", byName + "/p/h.png"}) {
        ASSERT_TRUE(r->Get(url, reply)) << url;
        EXPECT_EQ(cookieOf(pictures.Requests().back().head), "JSESSIONID=S1") << url;
    }
    ASSERT_TRUE(r->Get(Url("/OperatorServer?cmd=327"), reply));
    EXPECT_EQ(sim_.Requests().back().Header("Cookie"), "JSESSIONID=S1");
}

TEST_F(HttpRequestTest, PostMsgNumericAnswers) {
    struct Row {
        std::string answer;
        int32_t result;
    };
    // Post_MSG converts the whole answer to int32_t. '4294967297' is 2^32 + 1 and wraps to 1. A
    // trailing newline or non-digits give 0, a minus sign is kept, and an empty answer gives 0.
    const Row rows[] = {
        {"42", 42}, {"ok", 0}, {"4294967297", 1}, {"42\n", 0}, {"-3", -3}, {"", 0},
    };
    for (const auto& row : rows) {
        // Reset per row because the simulator and sleeps_ outlive each row's request object.
        sim_.ClearRequests();
        sleeps_.clear();
        sim_.SetAnswer(304, row.answer);
        auto r = MakeRequest();
        EXPECT_EQ(r->Post_MSG(Url("/OperatorServer?cmd=304&rid=5"), {{"msgContent", "hi"}}, 10000,
                              5000, 25000),
                  row.result)
            << '"' << row.answer << '"';
        ASSERT_EQ(sim_.CountCmd(304), 1u) << "a reply ends the tries, number or not";
        EXPECT_TRUE(sleeps_.empty());
        auto req = sim_.RequestsFor(304).at(0);
        EXPECT_EQ(req.body, "msgContent=hi");
        EXPECT_EQ(req.Param("rid"), "5");
        // Post_MSG adds a tm parameter to the URL and keeps the caller's own query, here rid=5.
        EXPECT_TRUE(req.HasParam("tm"));
    }
}

TEST_F(HttpRequestTest, PostMsgTriesThreeTimesWithGrowingReadTimeouts) {
    // With count -1 the fault meets every try here, so all three tries fail.
    sim_.AddFault({Fault::Status500, 304, -1});
    auto r = MakeRequest();
    EXPECT_EQ(r->Post_MSG(Url("/OperatorServer?cmd=304&rid=5"), {{"msgContent", "hi"}}, 5000, 5000,
                          20000),
              0);
    // Worked: a start of 5000 plus a step of 5000 per try gives 5000, 10000, 15000. The third
    // argument, 20000, stays on the object as its interval.
    EXPECT_EQ(ReadTimeouts(), (std::vector<int>{5000, 10000, 15000}));
    // Pauses grow by 1000 after each failed try.
    EXPECT_EQ(sleeps_, (std::vector<int>{1000, 2000, 3000})) << "a sleep also after the third";
    auto tries = sim_.RequestsFor(304);
    ASSERT_EQ(tries.size(), 3u);
    // One URL for all three tries: the "&tm=" is taken once.
    std::string tm = tries[0].Param("tm");
    EXPECT_FALSE(tm.empty());
    for (auto& t : tries) EXPECT_EQ(t.Param("tm"), tm);

    // The interval stays on the object for its later plain requests.
    attempts_.clear();
    std::string reply;
    r->Get(Url("/OperatorServer?cmd=327"), reply);
    // 20000 − 1000, from the interval that Post_MSG's third argument set.
    EXPECT_EQ(ReadTimeouts(), std::vector<int>{19000});
}

TEST_F(HttpRequestTest, PostMsgStopsTryingOnceAnAnswerComes) {
    // The first try is reset and the second gets a 500, each fault once. The third try gets 77, so
    // two pauses come before it and none after.
    sim_.AddFault({Fault::Reset, 306, 1});
    sim_.AddFault({Fault::Status500, 306, 1});
    sim_.SetAnswer(306, "77");
    auto r = MakeRequest();
    EXPECT_EQ(
        r->Post_MSG(Url("/OperatorServer?cmd=306"), {{"msgContent", "p"}}, 10000, 10000, 30000),
        77);
    // Start and step are both 10000 here, so the timeouts run 10000, 20000, 30000.
    EXPECT_EQ(ReadTimeouts(), (std::vector<int>{10000, 20000, 30000}));
    EXPECT_EQ(sleeps_, (std::vector<int>{1000, 2000}));
}

TEST_F(HttpRequestTest, PostMsgToAnUnreachableServerGivesZeroAfterThreeTries) {
    auto r = MakeRequest();
    // ClosedPort gives a port with no listener, so each try fails at connect. The tries and pauses
    // still follow the same three-step pattern as for error answers.
    std::string url = "http://127.0.0.1:" + std::to_string(Kestrum::Test::ClosedPort()) +
                      "/OperatorServer?cmd=304";
    EXPECT_EQ(r->Post_MSG(url, {{"msgContent", "x"}}, 5000, 5000, 20000), 0);
    EXPECT_EQ(attempts_.size(), 3u);
    EXPECT_EQ(sleeps_, (std::vector<int>{1000, 2000, 3000}));
}

TEST_F(HttpRequestTest, GetMsgRetriesThenConvertsTheBody) {
    // Two 500s and then the answer '7': Get_MSG returns 7 after three GETs and two pauses.
    sim_.AddFault({Fault::Status500, 308, 2});
    sim_.SetAnswer(308, "7");
    auto r = MakeRequest();
    EXPECT_EQ(r->Get_MSG(Url("/OperatorServer?cmd=308&visitorID=v"), 5000, 5000, 20000), 7);
    EXPECT_EQ(ReadTimeouts(), (std::vector<int>{5000, 10000, 15000}));
    EXPECT_EQ(sleeps_, (std::vector<int>{1000, 2000}));
    for (auto& req : sim_.RequestsFor(308)) EXPECT_EQ(req.method, "GET");

    // A body that is not a number gives 0 after one try.
    sim_.ClearRequests();
    sleeps_.clear();
    sim_.SetAnswer(308, "busy");
    EXPECT_EQ(r->Get_MSG(Url("/OperatorServer?cmd=308&visitorID=v"), 5000, 5000, 20000), 0);
    EXPECT_EQ(sim_.CountCmd(308), 1u);
    EXPECT_TRUE(sleeps_.empty());

    // Three failures: 0.
    sim_.ClearRequests();
    // A fault count of 3 covers all three tries of the next call, so it gives 0 after three
    // requests.
    sim_.AddFault({Fault::Status500, 308, 3});
    EXPECT_EQ(r->Get_MSG(Url("/OperatorServer?cmd=308&visitorID=v"), 5000, 5000, 20000), 0);
    EXPECT_EQ(sim_.CountCmd(308), 3u);
}

TEST_F(HttpRequestTest, FailuresEndWithFalseAndAnEmptyReply) {
    struct Row {
        const char* name;
        FaultSpec fault;
    };
    const Row rows[] = {
        {"error status", {Fault::Status500, 327}},
        {"dropped connection", {Fault::Reset, 327}},
        {"redirect", {Fault::Redirect, 327}},
    };
    // The fault is queued again before PostEx so that the second call meets it too. The total of
    // two requests shows that neither call retried or followed the redirect.
    for (const auto& row : rows) {
        sim_.ClearRequests();
        sim_.AddFault(row.fault);
        auto r = MakeRequest();
        // Preset to 'stale' so the test sees that a failure empties the reply instead of leaving
        // the old value.
        std::string reply = "stale";
        EXPECT_FALSE(r->Get(Url("/OperatorServer?cmd=327"), reply)) << row.name;
        EXPECT_EQ(reply, "") << row.name;
        std::wstring wide = L"stale";
        sim_.AddFault(row.fault);
        EXPECT_FALSE(r->PostEx(Url("/OperatorServer?cmd=327"), {{"a", "b"}}, wide)) << row.name;
        EXPECT_EQ(wide, L"");
        EXPECT_EQ(sim_.Requests().size(), 2u) << row.name << ": nothing followed";
    }
    auto r = MakeRequest();
    std::string reply;
    // Failures with no fault queued: an unknown path, a closed port, a scheme other than http(s),
    // and text that is no URL.
    EXPECT_FALSE(r->Get(Url("/nowhere"), reply));
    EXPECT_FALSE(
        r->Get("http://127.0.0.1:" + std::to_string(Kestrum::Test::ClosedPort()) + "/", reply));
    EXPECT_FALSE(r->Get("ftp://127.0.0.1/x", reply)) << "only http and https";
    EXPECT_FALSE(r->Get("not a url", reply));
}

TEST_F(HttpRequestTest, ReplyBodyIsCappedAndALongerOneFails) {
    auto r = MakeRequest();
    r->SetMaxBodyBytes(1000);
    std::string reply;
    // The cap is inclusive: exactly 1000 bytes passes.
    sim_.SetAnswer(358, std::string(1000, 'a'));
    ASSERT_TRUE(r->Get(Url("/OperatorServer?cmd=358"), reply));
    EXPECT_EQ(reply.size(), 1000u);
    // A 5000-byte answer fails, and the reply is emptied rather than cut to 1000 bytes.
    sim_.SetAnswer(358, std::string(5000, 'a'));
    EXPECT_FALSE(r->Get(Url("/OperatorServer?cmd=358"), reply));
    EXPECT_EQ(reply, "");
}

TEST_F(HttpRequestTest, ReadTimeoutEndsAStalledRequest) {
    // The stall holds command 303 for 30000 ms, far past the read timeout, so only the timeout can
    // end the request.
    sim_.AddFault({Fault::Stall, 303, 1, 30000});
    auto r = MakeRequest();
    ASSERT_TRUE(r->SetTimerInterval(1200));
    std::string reply;
    EXPECT_FALSE(r->Get(Url("/OperatorServer?cmd=303&lastMsgTime=-1"), reply));
    // 1200 − 1000 = 200 ms, the same interval-minus-1000 rule that gives the default 19000.
    EXPECT_EQ(ReadTimeouts(), std::vector<int>{200});
    // Lets the held server side go, so teardown does not wait out the stall.
    sim_.ReleaseStalls();
}

// The voluntary context switches of one thread of this process so far.
static long VoluntarySwitches(pid_t tid) {
    // Reads the Linux per-thread status file. 24 is the length of "voluntary_ctxt_switches:", and
    // stol skips the whitespace before the count. -1 means the file or the line was not found.
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// A held long poll sleeps until a stop from another thread wakes it, which ends it at once.
TEST_F(HttpRequestTest, AStopFromAnotherThreadEndsAStalledRequestPromptly) {
    // A 60000 ms stall and a 71000 ms interval (read timeout 70000) keep both the server and the
    // timeout from ending the poll during the test, so only the stop can end it.
    sim_.AddFault({Fault::Stall, 303, 1, 60000});
    auto r = MakeRequest();
    r->SetTimerInterval(71000);
    auto stop = std::make_shared<Platform::StopSignal>();
    r->SetStopSignal(stop);
    std::atomic<pid_t> tid{0};
    auto done = std::async(std::launch::async, [&] {
        // The worker stores its own kernel thread id so the main thread can read that thread's
        // switch count.
        tid = static_cast<pid_t>(::gettid());
        std::string reply;
        return r->Get(Url("/OperatorServer?cmd=303&lastMsgTime=-1"), reply);
    });
    // Waits until the server holds the request, so the measurement below covers a held poll and
    // not connection setup.
    ASSERT_TRUE(sim_.WaitForCmd(303, 1, Kestrum::Test::WaitLimitMs(5000)));
    // The request is held.
    std::this_thread::sleep_for(Kestrum::Test::WaitLimit(std::chrono::milliseconds(100)));
    const long before = VoluntarySwitches(tid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long after = VoluntarySwitches(tid);
    ASSERT_GE(before, 0);
    // Waking to look at the stop in slices would switch twenty times and more in a second.
    EXPECT_LE(after - before, 2) << "the held poll woke its thread";
    stop->Request();
    ASSERT_EQ(done.wait_for(Kestrum::Test::WaitLimit(std::chrono::seconds(2))),
              std::future_status::ready)
        << "the stop did not end the held poll";
    // A poll ended by the stop returns false.
    EXPECT_FALSE(done.get());
    sim_.ReleaseStalls();
}

TEST_F(HttpRequestTest, AStopCutsTheRetrySleepAndNoFurtherTryFollows) {
    sim_.AddFault({Fault::Status500, 304, -1});
    auto r = HttpRequestFactory::CreateChannelRequest();  // real sleeps on the stop signal
    auto stop = std::make_shared<Platform::StopSignal>();
    r->SetStopSignal(stop);
    auto done = std::async(std::launch::async, [&] {
        return r->Post_MSG(Url("/OperatorServer?cmd=304"), {{"msgContent", "x"}}, 5000, 5000,
                           20000);
    });
    // The stop comes after the first try has reached the server, where a real 1000 ms retry pause
    // would follow. One recorded 304 shows that no second try came.
    ASSERT_TRUE(sim_.WaitForCmd(304, 1, Kestrum::Test::WaitLimitMs(5000)));
    stop->Request();
    ASSERT_EQ(done.wait_for(Kestrum::Test::WaitLimit(std::chrono::seconds(5))),
              std::future_status::ready);
    EXPECT_EQ(done.get(), 0);
    EXPECT_EQ(sim_.CountCmd(304), 1u);
    // A stopped object makes no request at all.
    std::string reply;
    EXPECT_FALSE(r->Get(Url("/OperatorServer?cmd=327"), reply));
    EXPECT_EQ(sim_.CountCmd(327), 0u);
}

TEST_F(HttpRequestTest, PostStreamSendsTheRawBody) {
    auto r = MakeRequest();
    // Eleven bytes: NUL and 0x01 (2), "raw file" (8), and 0xff (1). The explicit length keeps the
    // embedded NUL. The server must receive them unchanged.
    std::string bytes("\x00\x01raw file\xff", 11);
    std::istringstream in(bytes);
    std::string reply;
    ASSERT_TRUE(r->PostStream(Url("/OperatorServer?cmd=331&fna=a.txt"), in, reply));
    EXPECT_EQ(reply, "1");
    EXPECT_EQ(sim_.Requests().at(0).body, bytes);
    sim_.AddFault({Fault::Status500, 331});
    // A fresh stream, since the first was read to its end. The queued 500 then makes PostStream
    // fail.
    std::istringstream again(bytes);
    EXPECT_FALSE(r->PostStream(Url("/OperatorServer?cmd=331"), again, reply));
}

TEST_F(HttpRequestTest, RequestAndPostExWidenTheReply) {
    auto r = MakeRequest();
    // The answer is UTF-8 bytes. Request and PostEx must widen them to the two wide characters
    // expected below.
    sim_.SetAnswer(327, "\xE4\xBD\xA0\xE5\xA5\xBD");
    std::wstring reply;
    // The method name is accepted in lower case.
    EXPECT_TRUE(r->Request(Url("/OperatorServer?cmd=327"), "get", "", reply));
    EXPECT_EQ(reply, L"\u4F60\u597D");
    // 'POST' through Request returns false with an empty reply and sends nothing: the count for
    // 327 stays at 1.
    EXPECT_FALSE(r->Request(Url("/OperatorServer?cmd=327"), "POST", "", reply));
    EXPECT_EQ(reply, L"");
    EXPECT_EQ(sim_.CountCmd(327), 1u);
    EXPECT_TRUE(r->PostEx(Url("/OperatorServer?cmd=327"), {}, reply));
    EXPECT_EQ(reply, L"\u4F60\u597D");
}

TEST_F(HttpRequestTest, SecretsNeverReachTheLog) {
    // A 500 on the login makes the Get fail and log its URL, whose password, hashcode and token
    // values must not appear.
    sim_.AddFault({Fault::Status500, 301});
    sim_.SetSessionId("TOPSECRET-SID");
    auto r = MakeRequest();
    std::string reply;
    EXPECT_FALSE(
        r->Get(Url("/OperatorServer?cmd=301&companyID=c&password=hunter2&hashcode=h4sh&token=t0k"),
               reply));
    // The second login succeeds and takes the simulator's session, so the session id is also in
    // play for the log.
    ASSERT_TRUE(r->Get(Url("/OperatorServer?cmd=301&companyID=c"), reply));
    EXPECT_EQ(r->GetSessionId(), "TOPSECRET-SID");
    // Post_MSG with tiny timeouts fails every try and logs them. It carries sessionID in the query
    // and a password field in the body.
    sim_.AddFault({Fault::Status500, 304, -1});
    r->Post_MSG(Url("/OperatorServer?cmd=304&sessionID=abcsid"), {{"password", "p4ss"}}, 100, 100,
                2000);
    std::string log = Kestrum::Test::LogText();
    // These positive checks prove the failure paths did log, so the absence checks that follow
    // mean something.
    ASSERT_NE(log.find("IndyHttpRequest Get Error"), std::string::npos);
    ASSERT_NE(log.find("password=***"), std::string::npos);
    ASSERT_NE(log.find("Post_MSG Error Failed time "), std::string::npos);
    for (const char* secret : {"hunter2", "h4sh", "t0k", "TOPSECRET", "abcsid", "p4ss"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(HttpRequestTest, AServerWithAnUntrustedCertificateIsRefused) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl";
    std::string dir = folder_->Path();
    std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + dir +
        "k.pem -out " + dir + "c.pem >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // A port with no listener, which the child server then takes.
    int port = Kestrum::Test::ClosedPort();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child replaces itself with openssl s_server serving that certificate. _exit(127) runs
    // only if execlp fails.
    if (pid == 0) {
        std::string accept = std::to_string(port);
        std::string cert = dir + "c.pem";
        std::string key = dir + "k.pem";
        ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
                 "-cert", cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int fd = -1;
    // Polls up to 200 × kWaitScale times, 25 ms apart, until the server accepts. The probe socket
    // is closed at once.
    for (int i = 0; i < 200 * Kestrum::Test::kWaitScale && fd < 0; ++i) {
        fd = Kestrum::Sim::ConnectTo("127.0.0.1", port);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    Kestrum::Sim::CloseSocket(fd);
    auto r = MakeRequest();
    std::string reply;
    // The certificate is self-signed, so the HTTPS Get must fail with an empty reply, and the log
    // must mention the certificate.
    EXPECT_FALSE(r->Get("https://127.0.0.1:" + std::to_string(port) + "/", reply));
    EXPECT_EQ(reply, "");
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    EXPECT_NE(Kestrum::Test::LogText().find("certificate"), std::string::npos);
}
