/*
 * Tests of SRAgentController against the simulated chat server. The constructors take either the
 * detector's fast URL or a given session and server, and send nothing. GetRid returns a stored rid
 * as it is. For an empty or "0" store it asks the server with cmd 325, up to three times, until
 * the answer is a non-zero number, and does not store what it got.
 */
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "net/HttpRequestFactory.h"
#include "net/SRAgentController.h"
#include "net/TFastServerDetector.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Sim::Fault;

namespace {
class ControllerTest : public Kestrum::Test::NetFixture {};
}  // namespace

TEST_F(ControllerTest, ConstructorsTakeTheFastUrlOrTheGivenServer) {
    // The default constructor reads its base URL from the detector, so the fast URL must be set
    // before it.
    TFastServerDetector::GetInstance().SetFastUrl(sim_.BaseUrl());
    SRAgentController main;
    EXPECT_EQ(main.GetBaseUrl(), sim_.BaseUrl());
    EXPECT_EQ(main.GetSessionId(), "");
    EXPECT_EQ(main.GetReloginCount(), 0);
    EXPECT_EQ(main.GetSavedStatus(), 0);

    SRAgentController further("S", "http://u.example");
    EXPECT_EQ(further.GetSessionId(), "S");
    EXPECT_EQ(further.GetBaseUrl(), "http://u.example");

    further.SetSessionId("S2");
    further.SetBaseUrl("http://v.example");
    EXPECT_EQ(further.GetSessionId(), "S2");
    EXPECT_EQ(further.GetBaseUrl(), "http://v.example");
    EXPECT_TRUE(sim_.Requests().empty()) << "nothing is sent while a channel is made";
}

TEST_F(ControllerTest, AStoredRidIsUsedWithoutARequest) {
    SRAgentController c("S", sim_.BaseUrl());
    c.SetRid("12345");
    EXPECT_EQ(c.GetRid(), "12345");
    EXPECT_EQ(sim_.CountCmd(325), 0u);
}

// The loop runs once for "" and once for "0". Requests are cleared on each pass, so the counts of
// 1 and then 2 hold for both.
TEST_F(ControllerTest, AnEmptyOrZeroStoreFetchesAFreshIdWithoutStoringIt) {
    SRAgentController c("SID-1", sim_.BaseUrl());
    sim_.SetAnswer(325, "777");
    for (const char* stored : {"", "0"}) {
        sim_.ClearRequests();
        c.SetRid(stored);
        EXPECT_EQ(c.GetRid(), "777") << '"' << stored << '"';
        ASSERT_EQ(sim_.CountCmd(325), 1u);
        auto req = sim_.RequestsFor(325)[0];
        EXPECT_EQ(req.path, "/OperatorServer");
        EXPECT_EQ(req.Header("Cookie"), "JSESSIONID=SID-1");
        // The fetch carries the controller's session as the JSESSIONID cookie and a tm parameter.
        EXPECT_TRUE(req.HasParam("tm"));
        // Not stored: the next call asks again.
        EXPECT_EQ(c.GetRid(), "777");
        EXPECT_EQ(sim_.CountCmd(325), 2u);
    }
}

TEST_F(ControllerTest, UpToThreeFetchesUntilANonZeroNumber) {
    struct Row {
        const char* name;
        std::function<void(Sim::SimChatServer&)> arrange;
        std::string rid;
        size_t gets;
    };
    const Row rows[] = {
        {"zero answers", [](auto& s) { s.SetAnswer(325, "0"); }, "", 3},
        {"text answers", [](auto& s) { s.SetAnswer(325, "ok"); }, "", 3},
        {"failures",
         [](auto& s) {
             s.AddFault({Fault::Status500, 325, -1});
         },
         "", 3},
        {"two failures, then a number",
         [](auto& s) {
             s.AddFault({Fault::Status500, 325, 2});
             // 4294967297 is above 2^32; the expected rid keeps the digits whole.
             s.SetAnswer(325, "4294967297");
         },
         "4294967297", 3},
    };
    for (const auto& row : rows) {
        sim_.ClearRequests();
        sim_.ClearFaults();
        row.arrange(sim_);
        SRAgentController c("S", sim_.BaseUrl());
        auto own = Net::HttpRequestFactory::CreateChannelRequest();
        // GetRid is given a request object of the test's own; each row expects exactly three 325
        // requests, including the row that ends with a number.
        EXPECT_EQ(c.GetRid(own.get()), row.rid) << row.name;
        EXPECT_EQ(sim_.CountCmd(325), row.gets) << row.name;
    }
    // Faults are cleared after the last row too, so none stays armed on the server.
    sim_.ClearFaults();
}
