// The channel and the log against a hostile server: secrets inside replies, batches of
// megabytes, a reply that never ends, broken batches and pages that are no batch, and TLS
// refusals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "ChannelTestSupport.h"
#include "NetFixture.h"
#include "config/ConfigModule.h"
#include "config/ServerConfig.h"
#include "net/CurlHttpRequest.h"
#include "net/HttpRequestFactory.h"
#include "net/LoginDoneEventArgs.h"
#include "net/Loginer.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/SRAgentController.h"
#include "sim/SimSocket.h"
#include "support/WaitLimit.h"
#include "util/Loger.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Sim::Fault;
using Kestrum::Sim::FaultSpec;
using Kestrum::Test::ChannelRig;

namespace {

class HostileServerTest : public Kestrum::Test::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        // Earlier tests of the process may have brought the shared log near its limit.
        ASSERT_TRUE(Kestrum::Test::StartLogAnew());
        sim_.SetPollHoldMs(50);
        AppConfig::ServerConfig::Instance().SetCurrentUrl(sim_.BaseUrl());
    }

    static size_t Occurrences(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(HostileServerTest, ASessionIdInsideAReplyReachesNoLogLine) {
    const std::string before = Kestrum::Test::LogText();
    ASSERT_EQ(before.find("SID-SECRET-"), std::string::npos);
    sim_.SetAnswer(303,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><msgs>"
                   "<m tp=\"813\" tm=\"5\" fid=\"a\" sessionid=\"SID-SECRET-1\">hello "
                   "<sessionid>SID-SECRET-2</sessionid></m></msgs>");
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl());
    channel->Activate();
    ASSERT_TRUE(rig.window.PumpUntil([&] { return !rig.window.Downs().empty(); }));
    sim_.ClearAnswer(303);
    ASSERT_TRUE(rig.window.PumpUntil([&] { return sim_.CountCmd(303) >= 3; }));
    channel->Stop();

    const std::string log = Kestrum::Test::LogText().substr(before.size());
    EXPECT_EQ(log.find("SID-SECRET-"), std::string::npos);
    // The thread's line and the walk's line carry the same masked text.
    const std::string masked =
        "<m tp=\"813\" tm=\"5\" fid=\"a\" sessionid=\"***\">hello "
        "<sessionid>***</sessionid></m>";
    EXPECT_GE(Occurrences(log, "ReceivingLiveMessageAgent.ReceiveLiveMessage   <?xml"), 1u);
    EXPECT_GE(Occurrences(log, "ReceiveMsg::   <?xml"), 1u);
    EXPECT_EQ(Occurrences(log, masked),
              Occurrences(log, "ReceivingLiveMessageAgent.ReceiveLiveMessage   <?xml") +
                  Occurrences(log, "ReceiveMsg::   <?xml"));
}

TEST_F(HostileServerTest, ARunOfHugeBatchesKeepsTheLogWithinItsLimit) {
    constexpr size_t kBatchBytes = size_t{7} << 20;
    sim_.AddFault(FaultSpec{Fault::HugeBatch, 303, 3, 0, kBatchBytes});
    ChannelRig rig(1);  // the real read time-out: a slow build may take a while to send them
    auto channel = rig.MakeController(sim_.BaseUrl());
    channel->Activate();
    // Bounded for a loaded machine under the sanitizers: three walks of 7 MiB batches.
    ASSERT_TRUE(rig.window.PumpUntil([&] { return sim_.CountCmd(303) >= 4; }, 300000));
    channel->Stop();
    const std::string log = Kestrum::Test::LogText();
    EXPECT_LE(log.size(), Loger::kMaxSize + Loger::kMaxTextBytes + 4096);
    EXPECT_GE(rig.events->Count("try receiving GET 303 rt=70000 ok=1"), 3u);
    // Each huge reply is written as its first MiB and its length, not to its end: the
    // last time stamp of the first one (which the next poll asks after) is in no line.
    const std::string lastTm = sim_.RequestsFor(303).at(1).Param("lastMsgTime");
    ASSERT_GT(std::stoll(lastTm), 20000);
    EXPECT_EQ(log.find("tm=\"" + lastTm + "\""), std::string::npos);
    EXPECT_NE(log.find("</m><m tp=\"813\" tm=\"1000\" fid=\"v1\">"), std::string::npos)
        << "its beginning is";
}

TEST_F(HostileServerTest, ADrippingReplyFailsAtTheTransferLimitAndTheReloginFollows) {
    // One byte every 100 ms: far within the read time-out, never the end of the body.
    sim_.AddFault(
        FaultSpec{Fault::Drip, 303, ReceivingLiveMessageAgent::kFailuresBeforeBad, 100, 1000000});
    ChannelRig rig;
    auto channel = rig.MakeController(sim_.BaseUrl());
    channel->Activate();
    // Each poll's transfer time passes on the channel's clock once the server holds it.
    for (size_t n = 1; n <= ReceivingLiveMessageAgent::kFailuresBeforeBad; ++n) {
        ASSERT_TRUE(rig.window.PumpUntil([&] { return sim_.CountCmd(303) >= n; })) << n;
        rig.window.PumpFor(150);  // a few bytes arrive
        rig.clock->Advance(ReceivingLiveMessageAgent::kPollTransferLimitMs);
    }
    // Counted when the relogin has succeeded: the poll that follows it may already be under
    // way when the channel stops, and the stop ends it as a failed try too.
    size_t failedBeforeRelogin = 0;
    ASSERT_TRUE(rig.window.PumpUntil([&] {
        std::lock_guard lock(rig.host.mutex);
        if (rig.host.reloginSuccess.size() != 1) return false;
        failedBeforeRelogin = rig.events->Count("try receiving GET 303 rt=70000 ok=0");
        return true;
    }));
    channel->Stop();
    EXPECT_EQ(failedBeforeRelogin,
              static_cast<size_t>(ReceivingLiveMessageAgent::kFailuresBeforeBad));
    EXPECT_EQ(rig.window.Statuses().front(), 0) << "reported bad";
    EXPECT_EQ(sim_.CountCmd(301), 1u) << "relogged in";
    EXPECT_NE(Kestrum::Test::LogText().find("Transfer not finished within 100000 ms."),
              std::string::npos);
}

// After a reply that loads neither as sent nor repaired, the next poll follows at once when
// a time stamp could be recovered from it (a broken batch), and waits the interval when
// nothing was (a page that is no batch, polled for again in a tight loop otherwise).
TEST_F(HostileServerTest, ABrokenBatchIsPolledAgainAtOnceAndAPageAfterTheInterval) {
    struct Row {
        const char* name;
        std::string reply;
        std::vector<std::string> timeline;
    };
    const std::string s2 = "sleep 2000";
    const Row rows[] = {
        {"broken batch",
         R"(<msgs><m tp="813" tm="41" fid="a"/><m tp="813" tm="42")",
         {"poll", "poll", "poll", "poll", "poll", "poll"}},
        {"page that does not load",
         "<html><body>Please log in<br></body></html>",
         {"poll", "poll", "poll", s2, "poll", s2, "poll"}},
        {"batch-like page without a number",
         R"(<p class=" tm="soon">)",
         {"poll", "poll", "poll", s2, "poll", s2, "poll"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Kestrum::Test::ExpectPollTimeline(sim_, row.reply, row.timeline);
    }
}

TEST(HttpFailure, IsNamedFromTheClientsResult) {
    using Failure = Net::CurlHttpRequest::Failure;
    struct Row {
        int code;
        const char* detail;
        Failure failure;
        const char* name;
    };
    const Row rows[] = {
        {60, "SSL certificate problem: self-signed certificate", Failure::CertificateRefused,
         "certificate refused"},
        {60, "SSL: no alternative certificate subject name matches target host name 'a.example'",
         Failure::HostNameMismatch, "host name mismatch"},
        {60, "SSL: certificate subject name 'b' does not match target host name 'a'",
         Failure::HostNameMismatch, "host name mismatch"},
        {35, "OpenSSL/3.0: error:0A000410:SSL routines::sslv3 alert handshake failure",
         Failure::TlsHandshake, "TLS handshake failure"},
        {35, "SSL certificate problem: unable to get local issuer certificate",
         Failure::CertificateRefused, "certificate refused"},
        {77, "error setting certificate file", Failure::CertificateRefused, "certificate refused"},
        {28, "Operation timed out", Failure::TimedOut, "timeout"},
        {7, "Failed to connect to 127.0.0.1 port 1", Failure::Connect, "connection failure"},
        {56, "Recv failure: Connection reset by peer", Failure::Other, "failure"},
    };
    for (const auto& row : rows) {
        const Failure f = Net::CurlHttpRequest::ClassifyFailure(row.code, row.detail);
        EXPECT_EQ(f, row.failure) << row.detail;
        EXPECT_EQ(Net::CurlHttpRequest::FailureName(f), row.name) << row.detail;
    }
}

// A server whose certificate is refused: the request and the login name the refusal, not
// a time-out.
TEST_F(HostileServerTest, ARefusedCertificateIsNamedInTheLog) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl";
    const std::string dir = folder_->Path();
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + dir +
        "k.pem -out " + dir + "c.pem >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const int port = Kestrum::Test::ClosedPort();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string accept = std::to_string(port);
        const std::string cert = dir + "c.pem";
        const std::string key = dir + "k.pem";
        ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
                 "-cert", cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int fd = -1;
    for (int i = 0; i < 200 * Kestrum::Test::kWaitScale && fd < 0; ++i) {
        fd = Kestrum::Sim::ConnectTo("127.0.0.1", port);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    Kestrum::Sim::CloseSocket(fd);
    const std::string base = "https://127.0.0.1:" + std::to_string(port);

    auto request = Net::HttpRequestFactory::CreateChannelRequest();
    std::string reply;
    EXPECT_FALSE(request->Get(base + "/OperatorServer?cmd=303&sessionID=S-77", reply));
    EXPECT_EQ(request->LastFailure(), Net::CurlHttpRequest::Failure::CertificateRefused);
    EXPECT_EQ(Net::DescribeFailureOf(*request).rfind("certificate refused: ", 0), 0u);

    AppConfig::ServerConfig::Instance().SetCurrentUrl(base);
    std::promise<std::unique_ptr<LoginDoneEventArgs>> done;
    {
        Loginer loginer;
        loginer.SetOnLoginDone([&done](Loginer*, std::unique_ptr<LoginDoneEventArgs> result) {
            done.set_value(std::move(result));
        });
        Loginer::Arguments args;
        args.companyId = "c1";
        args.operatorId = "op";
        args.password = "pw";
        args.status = "1";
        loginer.Login(std::move(args));
        auto future = done.get_future();
        ASSERT_EQ(future.wait_for(Kestrum::Test::WaitLimit(std::chrono::seconds(20))),
                  std::future_status::ready);
        EXPECT_FALSE(future.get()->success);
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    const std::string log = Kestrum::Test::LogText();
    EXPECT_NE(log.find("IndyHttpRequest Get Error   certificate refused: "), std::string::npos);
    EXPECT_NE(log.find("Login with an exception of certificate refused: "), std::string::npos);
    EXPECT_EQ(log.find("S-77"), std::string::npos);
}

}  // namespace
