/*
 * Tests that channel requests made by HttpRequestFactory go through a simulated proxy, and which
 * authentication scheme they use to answer the proxy's challenges. They also test how ProxyTester
 * reports results through its done handler. Each test gets a temporary config, a simulated chat
 * server and a SimProxy. SetUp starts the proxy after the fixture's own setup, and TearDown stops
 * it before the fixture's teardown. Results collects handler calls under a mutex, so the test
 * thread can block until a given number of results has arrived.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "NetFixture.h"
#include "net/HttpRequestFactory.h"
#include "net/ProxyTester.h"
#include "platform/AsyDelegate.h"
#include "platform/MessageTarget.h"
#include "sim/SimProxy.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Sim::Fault;

namespace {

class ProxyTest : public Kestrum::Test::NetFixture {
protected:
    // If the proxy fails to start, the fatal assertion stops the test before its body runs. By
    // this point the config is loaded and the chat server is running.
    void SetUp() override {
        NetFixture::SetUp();
        ASSERT_TRUE(proxy_.Start());
    }
    // This is the reverse of SetUp. The proxy stops before the fixture stops the chat server and
    // unloads the config.
    void TearDown() override {
        proxy_.Stop();
        NetFixture::TearDown();
    }
    // Gives one entry per request the proxy received, in arrival order. The entry is an empty
    // string when a request carried no credentials, so a run of three failed Basic resends reads
    // {"", "Basic", "Basic", "Basic"}.
    std::vector<std::string> Schemes() const {
        std::vector<std::string> out;
        for (auto& s : proxy_.Requests()) out.push_back(s.authScheme);
        return out;
    }
    Sim::SimProxy proxy_;
};

// Collects the results a tester hands to its closure.
struct Results {
    // Guards got between the handler, which appends, and WaitFor, which reads its size.
    std::mutex mutex;
    std::condition_variable cv;
    // Each entry pairs the sender pointer with a copy of the args. The args therefore stay
    // readable after the unique_ptr passed to the handler is gone.
    std::vector<std::pair<ProxyTester*, ProxyTestDoneEventArgs>> got;

    // The closure captures this, so the Results object must outlive any tester holding the
    // closure. The destroyed-tester test declares results outside the tester's scope for this
    // reason.
    ProxyTester::DoneHandler Handler() {
        return [this](ProxyTester* sender, std::unique_ptr<ProxyTestDoneEventArgs> args) {
            std::lock_guard lock(mutex);
            got.emplace_back(sender, *args);
            cv.notify_all();
        };
    }
    // Blocks until at least n results are in, and returns false once the WaitLimit of 10 seconds
    // runs out. The predicate is checked first, so results that arrived before the call count at
    // once.
    bool WaitFor(size_t n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, Kestrum::Test::WaitLimit(std::chrono::seconds(10)),
                           [&] { return got.size() >= n; });
    }
};

}  // namespace

// The proxy records the full server URL as its target, which shows the request was forwarded
// rather than sent directly. The server also counts exactly one cmd 327.
TEST_F(ProxyTest, RequestsGoThroughTheProxyWithoutAuthentication) {
    auto r = Net::HttpRequestFactory::CreateChannelRequest();
    r->SetProxy("127.0.0.1", proxy_.Port(), "", "");
    std::string reply;
    ASSERT_TRUE(r->Get(sim_.BaseUrl() + "/OperatorServer?cmd=327", reply));
    EXPECT_EQ(reply, "1");
    ASSERT_EQ(proxy_.Requests().size(), 1u);
    EXPECT_EQ(proxy_.Requests()[0].target, sim_.BaseUrl() + "/OperatorServer?cmd=327");
    EXPECT_EQ(sim_.CountCmd(327), 1u);
    // An empty server means no proxy again.
    r->SetProxy("", 0, "", "");
    // The proxy's count stays at 1 here, so this second Get went straight to the server.
    ASSERT_TRUE(r->Get(sim_.BaseUrl() + "/OperatorServer?cmd=327", reply));
    EXPECT_EQ(proxy_.Requests().size(), 1u);
}

// The proxy set serves every host: "no_proxy" in the environment does not send requests
// past it.
TEST_F(ProxyTest, TheProxyServesHostsThatNoProxyNames) {
    // Each spelling is set on its own and unset after its pass, so the two cases do not mix and
    // later tests do not inherit it.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        SCOPED_TRACE(name);
        ::setenv(name, "127.0.0.1,localhost", 1);
        auto r = Net::HttpRequestFactory::CreateChannelRequest();
        r->SetProxy("127.0.0.1", proxy_.Port(), "", "");
        std::string reply;
        // Counting from before lets the second pass check only its own request on the shared
        // proxy_.
        const size_t before = proxy_.Requests().size();
        EXPECT_TRUE(r->Get(sim_.BaseUrl() + "/OperatorServer?cmd=327", reply));
        EXPECT_EQ(proxy_.Requests().size(), before + 1);
        ::unsetenv(name);
    }
}

// Each row's proxy offers the listed challenges, and the client must answer with row.scheme. For
// example, when Digest without qop is offered next to Basic, the client answers Basic. When
// Negotiate and NTLM are offered, it answers NTLM, yet the request does not get through.
TEST_F(ProxyTest, AuthenticationMethodFollowsTheProxysOffer) {
    struct Row {
        std::vector<std::string> offers;
        std::string scheme;  // what the client answers with
        bool reaches;        // the request gets through
    };
    const std::vector<Row> rows = {
        {{"Basic realm=\"sim\""}, "Basic", true},
        {{"Digest realm=\"sim\", nonce=\"abc\", qop=\"auth\""}, "Digest", true},
        {{"Digest realm=\"sim\", nonce=\"abc\"", "Basic realm=\"sim\""}, "Basic", true},
        {{"Negotiate", "NTLM"}, "NTLM", false},
    };
    for (const auto& row : rows) {
        // A fresh proxy per row keeps each row's request log apart from proxy_ and from the other
        // rows.
        Sim::SimProxy proxy;
        ASSERT_TRUE(proxy.Start());
        proxy.RequireAuth(row.offers, "user", "secret");
        auto r = Net::HttpRequestFactory::CreateChannelRequest();
        r->SetProxy("127.0.0.1", proxy.Port(), "user", "secret");
        std::string reply;
        EXPECT_EQ(r->Get(sim_.BaseUrl() + "/OperatorServer?cmd=327", reply), row.reaches)
            << row.scheme;
        auto seen = proxy.Requests();
        // The minimum of two is the plain first request plus at least one answer to the challenge.
        ASSERT_GE(seen.size(), 2u) << row.scheme;
        EXPECT_EQ(seen[0].authScheme, "") << "the first request carries no credentials";
        bool answered = false;
        // Every request that carries credentials must use the row's scheme, so a client that
        // switches schemes between resends fails here.
        for (auto& s : seen) {
            if (s.authScheme.empty()) continue;
            EXPECT_EQ(s.authScheme, row.scheme);
            answered = true;
        }
        EXPECT_TRUE(answered) << row.scheme;
        // One plain request, then at most three resends of at most four challenges each.
        EXPECT_LE(seen.size(), 13u) << row.scheme;
    }
}

// With the wrong password, the client sends one plain request and then gives up after three Basic
// resends. The chat server never sees cmd 327.
TEST_F(ProxyTest, WrongBasicCredentialsFailAfterBoundedResends) {
    proxy_.RequireAuth({"Basic realm=\"sim\""}, "user", "secret");
    auto r = Net::HttpRequestFactory::CreateChannelRequest();
    r->SetProxy("127.0.0.1", proxy_.Port(), "user", "wrong");
    std::string reply;
    EXPECT_FALSE(r->Get(sim_.BaseUrl() + "/OperatorServer?cmd=327", reply));
    EXPECT_EQ(Schemes(), (std::vector<std::string>{"", "Basic", "Basic", "Basic"}));
    EXPECT_EQ(sim_.CountCmd(327), 0u);
}

// Only the failure and the absence of cmd 327 are checked here, not how many resends the proxy
// saw.
TEST_F(ProxyTest, WrongDigestPasswordFails) {
    proxy_.RequireAuth({"Digest realm=\"sim\", nonce=\"abc\", qop=\"auth\""}, "user", "secret");
    auto r = Net::HttpRequestFactory::CreateChannelRequest();
    r->SetProxy("127.0.0.1", proxy_.Port(), "user", "wrong");
    std::string reply;
    EXPECT_FALSE(r->Get(sim_.BaseUrl() + "/OperatorServer?cmd=327", reply));
    EXPECT_EQ(sim_.CountCmd(327), 0u);
}

// The server answers with an empty body, yet ok is true with empty text. Success therefore depends
// on the request completing, not on what the reply contains.
TEST_F(ProxyTest, TesterReportsSuccessWhateverTheServerAnswers) {
    sim_.SetAnswer(327, "");
    Results results;
    ProxyTester tester;
    tester.SetOnProxyTestDone(results.Handler());
    tester.Test("127.0.0.1", proxy_.Port(), "", "", sim_.BaseUrl() + "/OperatorServer?cmd=327");
    ASSERT_TRUE(results.WaitFor(1));
    EXPECT_EQ(results.got[0].first, &tester);
    EXPECT_TRUE(results.got[0].second.ok);
    EXPECT_EQ(results.got[0].second.text, "");
    // The test URL carries "&tm=" and a decimal tick count.
    auto seen = proxy_.Requests();
    ASSERT_EQ(seen.size(), 1u);
    // tm is read from the server's side and must be digits with an optional minus. The proxy's
    // target must contain "cmd=327&tm=" followed by the same value, so the parameter comes
    // directly after the given query.
    auto req = sim_.RequestsFor(327).at(0);
    std::string tm = req.Param("tm");
    ASSERT_FALSE(tm.empty());
    EXPECT_EQ(tm.find_first_not_of("-0123456789"), std::string::npos) << tm;
    EXPECT_NE(seen[0].target.find("cmd=327&tm=" + tm), std::string::npos);
}

// Nothing listens on the closed port, so the connection is refused and reported with this exact
// text.
TEST_F(ProxyTest, TesterReportsTheFailureOfAProxyThatRefuses) {
    Results results;
    ProxyTester tester;
    tester.SetOnProxyTestDone(results.Handler());
    tester.Test("127.0.0.1", Kestrum::Test::ClosedPort(), "", "",
                sim_.BaseUrl() + "/OperatorServer?cmd=327");
    ASSERT_TRUE(results.WaitFor(1));
    EXPECT_FALSE(results.got[0].second.ok);
    EXPECT_EQ(results.got[0].second.text, "Exception:Other Exception");

    // A proxy that works but a server that answers with an error status fails as well.
    sim_.AddFault({Fault::Status500, 327});
    // The same tester is reused, so this second result lands at index 1.
    tester.Test("127.0.0.1", proxy_.Port(), "", "", sim_.BaseUrl() + "/OperatorServer?cmd=327");
    ASSERT_TRUE(results.WaitFor(2));
    EXPECT_FALSE(results.got[1].second.ok);
}

// The first test is held by a stall at the server. Waiting until the server has seen cmd 327
// ensures that test is in flight before the second one targets a closed port. The second reports
// first, and the first still reports ok after the release, so a new Test call does not cancel an
// earlier one.
TEST_F(ProxyTest, OverlappingTestsEachReportInTheOrderTheyEnd) {
    Results results;
    ProxyTester tester;
    tester.SetOnProxyTestDone(results.Handler());
    sim_.AddFault({Fault::Stall, 327, 1, 30000});
    tester.Test("127.0.0.1", proxy_.Port(), "", "", sim_.BaseUrl() + "/OperatorServer?cmd=327");
    ASSERT_TRUE(sim_.WaitForCmd(327, 1, Kestrum::Test::WaitLimitMs(5000)));
    tester.Test("127.0.0.1", Kestrum::Test::ClosedPort(), "", "",
                sim_.BaseUrl() + "/OperatorServer?cmd=327");
    ASSERT_TRUE(results.WaitFor(1));
    EXPECT_FALSE(results.got[0].second.ok) << "the second test ended first";
    sim_.ReleaseStalls();
    ASSERT_TRUE(results.WaitFor(2));
    EXPECT_TRUE(results.got[1].second.ok) << "the first test still ran to its end";
}

// Leaving the scope must not wait for the stalled request. No result may reach the handler, which
// is checked right after the stall is released.
TEST_F(ProxyTest, ADestroyedTesterDeliversNothingAndDoesNotWaitForItsTest) {
    Results results;
    sim_.AddFault({Fault::Stall, 327, 1, 60000});
    {
        ProxyTester tester;
        tester.SetOnProxyTestDone(results.Handler());
        tester.Test("127.0.0.1", proxy_.Port(), "", "", sim_.BaseUrl() + "/OperatorServer?cmd=327");
        ASSERT_TRUE(sim_.WaitForCmd(327, 1, Kestrum::Test::WaitLimitMs(5000)));
    }  // would hang here for the stall if the test were not stopped
    sim_.ReleaseStalls();
    EXPECT_TRUE(results.got.empty());
}

TEST_F(ProxyTest, ResultReachesTheDialogAsAnAsyDelegate) {
    std::vector<std::pair<std::string, bool>> handled;
    std::intptr_t value = 0;
    // This callback runs inside PumpFor on the test thread. An ASSERT here only returns from the
    // lambda, leaving handled empty, so the size check below catches it.
    Platform::ManualMessageTarget dialog([&](Platform::Message& m) {
        ASSERT_EQ(m.id, Platform::Msg::kAsyDelegate);
        ASSERT_EQ(m.wparam, 0);
        auto delegate = m.payload.Take<Platform::AsyDelegate>();
        ASSERT_TRUE(delegate);
        value = delegate->value;
        auto args = delegate->payload.Take<ProxyTestDoneEventArgs>();
        ASSERT_TRUE(args);
        handled.emplace_back(delegate->name, args->ok);
    });
    ProxyTester tester;
    tester.SetOnProxyTestDone([&](ProxyTester* sender, std::unique_ptr<ProxyTestDoneEventArgs> a) {
        PostAsyDelegate(dialog, "OnProxyTestDoneImpl", reinterpret_cast<std::intptr_t>(sender),
                        Platform::Payload(std::move(a)));
    });
    tester.Test("127.0.0.1", proxy_.Port(), "", "", sim_.BaseUrl() + "/OperatorServer?cmd=327");
    // Exactly one message must be dispatched within the limit.
    ASSERT_EQ(dialog.PumpFor(Kestrum::Test::WaitLimitMs(10000)), 1u);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].first, "OnProxyTestDoneImpl");
    EXPECT_TRUE(handled[0].second);
    // value carries the sender pointer as an integer, so the dialog can tell which tester
    // finished.
    EXPECT_EQ(value, reinterpret_cast<std::intptr_t>(&tester));

    // A dialog that is gone refuses the post; the result is freed, nothing crashes.
    dialog.Close();
    EXPECT_FALSE(PostAsyDelegate(dialog, "OnProxyTestDoneImpl", 0,
                                 Platform::Payload(std::make_unique<ProxyTestDoneEventArgs>())));
}
