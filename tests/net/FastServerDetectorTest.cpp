/*
 * Tests the process-wide TFastServerDetector against two simulated chat servers listed in a
 * Config.ini that each test writes. Detection asks each configured server for its server list
 * (command 342) and probes the listed servers with GETs of command 327. It then settles on a
 * server that answered reliably, or falls back to the current server. Because the detector is a
 * single shared instance, each test configures it, starts it and waits for idle. TearDown stops
 * it, unloads the config and restores edition 10 so no state reaches the next test. SetFastUrl, as
 * a login calls it, marks the URL found and must win over probes still running.
 */
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "net/TFastServerDetector.h"
#include "support/WaitLimit.h"
#include "util/SharedState.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Sim::Fault;

namespace {

// Two simulated servers, A (the current server) and B, both in the configured list.
class DetectorTest : public ::testing::Test {
protected:
    // Installs an in-memory secret store before any config is read. dead_ names a port with no
    // listener, a server that can never answer.
    void SetUp() override {
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        ASSERT_TRUE(a_.Start());
        ASSERT_TRUE(b_.Start());
        dead_ = "http://127.0.0.1:" + std::to_string(Kestrum::Test::ClosedPort());
    }
    void TearDown() override {
        // Stopped first, so no probe thread is still talking to the servers being shut down.
        detector().Stop();
        a_.Stop();
        b_.Stop();
        AppConfig::ConfigModule::Unload();
        SetEditionCode(10);
    }
    // Writes proxy type 1, current index 0 and the numbered URL list with CRLF line ends, then
    // loads it. Entry 0 is therefore the current server.
    void Configure(const std::vector<std::string>& urls) {
        std::string ini =
            "[Proxy]\r\nType=1\r\n[Server]\r\nCurVelquinUrlIndex=0\r\nVelquinUrlsCount=" +
            std::to_string(urls.size()) + "\r\n";
        for (size_t i = 0; i < urls.size(); ++i)
            ini += "VelquinUrls." + std::to_string(i) + "=" + urls[i] + "\r\n";
        folder_.Write("Config.ini", ini);
        AppConfig::ConfigModule::Load();
    }
    static TFastServerDetector& detector() { return TFastServerDetector::GetInstance(); }
    // Waits up to 20000 ms for detection to finish. The assertion ends the test if it does not.
    void Detect() {
        detector().StartDetecting();
        ASSERT_TRUE(detector().WaitIdle(20000));
    }

public:
    Kestrum::Test::TempProgramFolder folder_;
    Sim::SimChatServer a_;
    Sim::SimChatServer b_;
    std::string dead_;
};

}  // namespace

TEST_F(DetectorTest, ChoosesTheServerThatAnswersItsProbesReliably) {
    Configure({a_.BaseUrl(), b_.BaseUrl()});
    // A's list names the dead server, A and B. Three 500s among A's five probes rule A out, which
    // leaves B.
    a_.SetServerList({dead_, a_.BaseUrl(), b_.BaseUrl()});
    a_.AddFault({Fault::Status500, 327, 3});  // A fails three of its five probes
    Detect();
    EXPECT_TRUE(detector().IsFound());
    EXPECT_EQ(detector().GetFastUrl(), b_.BaseUrl());
    // The choice is also written back as the chosen server URL.
    EXPECT_EQ(GetChosenServerUrl(), b_.BaseUrl());
    // Both configured servers were asked for their lists, without "&tm=".
    ASSERT_EQ(a_.CountCmd(342), 1u);
    EXPECT_EQ(a_.RequestsFor(342)[0].query, "cmd=342");
    EXPECT_EQ(b_.CountCmd(342), 1u);
    EXPECT_EQ(a_.CountCmd(327), 5u) << "every probe thread makes all five GETs";
    EXPECT_EQ(a_.RequestsFor(327)[0].query, "cmd=327");
}

TEST_F(DetectorTest, ASingleCandidateIsFoundAtOnceWithoutARequest) {
    // Both configured entries are the same URL, so there is one candidate. It is found
    // synchronously inside StartDetecting, before any request.
    Configure({a_.BaseUrl(), a_.BaseUrl()});
    detector().StartDetecting();
    EXPECT_TRUE(detector().IsFound());
    EXPECT_EQ(detector().GetFastUrl(), a_.BaseUrl());
    ASSERT_TRUE(detector().WaitIdle(5000));
    EXPECT_TRUE(a_.Requests().empty());
}

TEST_F(DetectorTest, NoUsableServerListGivesTheCurrentServer) {
    struct Row {
        const char* name;
        std::function<void(DetectorTest&)> arrange;
    };
    const Row rows[] = {
        {"every list request fails",
         [](DetectorTest& t) {
             t.a_.AddFault({Fault::Status500, 342});
             t.b_.AddFault({Fault::Reset, 342});
         }},
        {"lists name no http(s) server",
         [](DetectorTest& t) {
             t.a_.SetServerList({"gopher://x", "file:///etc/passwd"});
             t.b_.SetServerList({"javascript:alert(1)"});
         }},
        {"lists are not XML",
         [](DetectorTest& t) {
             t.a_.AddFault({Fault::Garbage, 342});
             t.b_.AddFault({Fault::Garbage, 342});
         }},
    };
    // Each row starts from freshly loaded config. Faults and request logs are cleared at the end
    // of the loop body, so no row sees another's setup.
    for (const auto& row : rows) {
        Configure({a_.BaseUrl(), b_.BaseUrl()});
        row.arrange(*this);
        Detect();
        EXPECT_TRUE(detector().IsFound()) << row.name;
        EXPECT_EQ(detector().GetFastUrl(), a_.BaseUrl()) << row.name;
        // With no usable list no probe runs, and the current server A is reported as found.
        EXPECT_EQ(a_.CountCmd(327) + b_.CountCmd(327), 0u) << row.name;
        AppConfig::ConfigModule::Unload();
        a_.ClearFaults();
        b_.ClearFaults();
        a_.ClearRequests();
        b_.ClearRequests();
    }
}

TEST_F(DetectorTest, NoQualifyingProbeLeavesTheUrlNotFound) {
    Configure({a_.BaseUrl(), b_.BaseUrl()});
    // Every listed server is the dead one, so no probe qualifies.
    a_.SetServerList({dead_});
    b_.SetServerList({dead_});
    Detect();
    EXPECT_FALSE(detector().IsFound());
    EXPECT_EQ(detector().GetFastUrl(), a_.BaseUrl()) << "the URL stays the current one";
    // A login sets it afterwards.
    detector().SetFastUrl(b_.BaseUrl());
    EXPECT_TRUE(detector().IsFound());
    EXPECT_EQ(detector().GetFastUrl(), b_.BaseUrl());
}

TEST_F(DetectorTest, AListWithoutEntriesEndsTheWholeDetection) {
    Configure({a_.BaseUrl(), b_.BaseUrl()});
    // An XML answer with no entries from the first candidate stops detection before B's list is
    // asked for.
    a_.SetAnswer(342, "<r/>");
    Detect();
    EXPECT_FALSE(detector().IsFound());
    EXPECT_EQ(b_.CountCmd(342), 0u) << "later candidates are not asked";
}

TEST_F(DetectorTest, AnEmptyListedUrlStandsForTheCurrentServerAndEndsTheList) {
    Configure({a_.BaseUrl(), b_.BaseUrl()});
    // The empty entry comes first in both lists, so A is probed once per list (2 × 5 = 10 GETs),
    // and B, listed after it, is never probed.
    a_.SetServerList({"", b_.BaseUrl()});
    b_.SetServerList({""});
    Detect();
    EXPECT_EQ(detector().GetFastUrl(), a_.BaseUrl());
    EXPECT_EQ(a_.CountCmd(327), 10u) << "A probed for each list, B never";
    EXPECT_EQ(b_.CountCmd(327), 0u);
}

TEST_F(DetectorTest, ALoginDuringTheProbesIsNotOverriddenByALaterQualifier) {
    Configure({a_.BaseUrl(), b_.BaseUrl()});
    a_.SetServerList({b_.BaseUrl()});
    b_.SetServerList({b_.BaseUrl()});
    // B holds its first probe. The login lands while it is held, and the later release lets a
    // qualifying result arrive that must not replace the login's URL.
    b_.AddFault({Fault::Stall, 327, 1, 30000});
    detector().StartDetecting();
    ASSERT_TRUE(b_.WaitForCmd(327, 1, Kestrum::Test::WaitLimitMs(5000)));
    detector().SetFastUrl("http://logged-in.example");
    b_.ReleaseStalls();
    ASSERT_TRUE(detector().WaitIdle(20000));
    EXPECT_EQ(detector().GetFastUrl(), "http://logged-in.example");
}

TEST_F(DetectorTest, ALoginWhileTheServerListsAreAskedIsNotOverridden) {
    Configure({a_.BaseUrl(), b_.BaseUrl()});
    a_.SetServerList({"gopher://x"});  // no usable server: no probe starts
    // A's list request is held and B's fails, so the login lands while detection is still asking
    // for lists.
    a_.AddFault({Fault::Stall, 342, 1, 30000});
    b_.AddFault({Fault::Status500, 342});
    detector().StartDetecting();
    ASSERT_TRUE(a_.WaitForCmd(342, 1, Kestrum::Test::WaitLimitMs(5000)));
    detector().SetFastUrl("http://logged-in.example");
    a_.ReleaseStalls();  // then no list names a server: the detection would settle
    ASSERT_TRUE(detector().WaitIdle(20000));
    EXPECT_EQ(detector().GetFastUrl(), "http://logged-in.example");
    EXPECT_TRUE(detector().IsFound());
}

TEST_F(DetectorTest, StopEndsStalledProbesAtOnce) {
    Configure({a_.BaseUrl(), b_.BaseUrl()});
    a_.SetServerList({a_.BaseUrl()});
    // Every probe is held for 60000 ms. Stop must end detection at once with nothing found.
    a_.AddFault({Fault::Stall, 327, -1, 60000});
    detector().StartDetecting();
    ASSERT_TRUE(a_.WaitForCmd(327, 1, Kestrum::Test::WaitLimitMs(5000)));
    EXPECT_TRUE(detector().IsDetecting());
    detector().Stop();
    EXPECT_FALSE(detector().IsDetecting());
    EXPECT_FALSE(detector().IsFound());
    a_.ReleaseStalls();
}

TEST_F(DetectorTest, EditionFiveReturnsPlainAddressesWithTheSecureScheme) {
    struct Row {
        int edition;
        const char* stored;
        const char* returned;
    };
    // Edition 5 turns a leading 'http:' in any letter case into 'https:' when the URL is read
    // back. 'HTTP' with no colon and URLs already on https are left alone, and other editions
    // return the URL as stored.
    const Row rows[] = {
        {5, "http://a.example/v", "https://a.example/v"},
        {5, "HTTP://a.example", "https://a.example"},
        {5, "Http:x", "https:x"},
        {5, "https://a.example", "https://a.example"},
        {5, "HTTP:", "https:"},
        {5, "HTTP", "HTTP"},
        {10, "http://a.example", "http://a.example"},
        {6, "HTTP://a.example", "HTTP://a.example"},
    };
    for (const auto& row : rows) {
        SetEditionCode(row.edition);
        detector().SetFastUrl(row.stored);
        EXPECT_EQ(detector().GetFastUrl(), row.returned) << row.edition << " " << row.stored;
        EXPECT_EQ(GetChosenServerUrl(), row.stored) << "the stored URL is not rewritten";
    }
}
