// Chat lines on real channels against two simulated chat servers: a line goes out with its
// message ID, a failed one is shown and a fresh ID is fetched on every server, the next
// line goes out.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "config/ConfigModule.h"
#include "net/ChannelCall.h"
#include "net/ChannelEnvironment.h"
#include "net/MainWindowLink.h"
#include "net/SRAgentController.h"
#include "platform/MessageTarget.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/up/LMUpResponse.h"
#include "session/BusinessAgent.h"
#include "sim/SimChatServer.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

// Fixture that runs a real BusinessAgent against two simulated chat servers, a and b, over real
// channel controllers; the test thread plays the GUI by pumping the manual message target.
class OutboundOnRealChannels : public ::testing::Test {
protected:
    void SetUp() override {
        // The in-memory secret store and the program folder are set up before the configuration
        // loads, and TearDown undoes these three steps in the reverse order.
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        folder = std::make_unique<Kestrum::Test::TempProgramFolder>();
        AppConfig::ConfigModule::Load();
        for (auto* sim : {&a, &b}) {
            // An ASSERT_TRUE inside SetUp ends the setup at the first server that fails to start,
            // so the test body does not run.
            sim->SetPollHoldMs(100);
            ASSERT_TRUE(sim->Start());
        }
        agent = std::make_unique<BusinessAgent>();
        // Each pumped message is first offered to RunChannelCall; if that does not take it,
        // up-responses are counted in `answered` before the agent handles them, down messages go
        // to the agent, and any other id is dropped.
        target = std::make_shared<Platform::ManualMessageTarget>([this](Platform::Message& m) {
            if (RunChannelCall(m)) return;
            if (m.id == Platform::Msg::kUpResponse) {
                ++answered;
                agent->LMUpResponseHander(m.payload.Take<LMUpResponse>());
            } else if (m.id == Platform::Msg::kDownMessage) {
                agent->LMDownMessageHandler(m.payload.Take<LMDownMessage>());
            }
        });
        env = std::make_shared<ChannelEnvironment>();
        env->mainWindow = std::make_shared<MainWindowLink>();
        env->mainWindow->Set(target);
        env->SetHost(agent.get());
        // Each simulated server gets its own controller, registered under its base URL; only a
        // becomes the main controller.
        for (auto* sim : {&a, &b}) {
            auto* controller = agent->AddController(
                std::make_unique<SRAgentController>("SID", sim->BaseUrl(), env));
            agent->SetController(sim->BaseUrl(), controller);
            if (sim == &a) agent->SetMainController(controller);
        }
        // Activation comes after both controllers are registered and a is marked main.
        agent->ActivateAgents();
    }
    void TearDown() override {
        agent.reset();  // stops the channels first
        // The target is closed and the main-window link reset only after the agent is gone, and
        // the servers stop last.
        target->Close();
        env->mainWindow->Reset();
        a.Stop();
        b.Stop();
        AppConfig::ConfigModule::Unload();
        folder.reset();
    }

    // Plays the GUI thread until `done` holds (at most 20 s, times the wait scale).
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end =
            std::chrono::steady_clock::now() + Kestrum::Test::WaitLimit(std::chrono::seconds(20));
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Each turn runs posted messages for 20 ms and then checks again; `done` is tested
            // before the deadline, so a condition that already holds returns true.
            target->PumpFor(20);
        }
        return true;
    }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder;
    Sim::SimChatServer a, b;
    std::unique_ptr<BusinessAgent> agent;
    std::shared_ptr<Platform::ManualMessageTarget> target;
    std::shared_ptr<ChannelEnvironment> env;
    // Count of up-responses delivered to the agent; the tests wait on it to know how many commands
    // were answered.
    int answered = 0;
};

TEST_F(OutboundOnRealChannels, ALineGoesOutAFailedOneIsShownAndTheNextGoesOut) {
    Visitor* v = agent->AddVisitor("v1");
    v->ServerUrl = a.BaseUrl();
    v->CurChat = agent->AddActivity(
        std::make_unique<ChattingActivity>(0, v, nullptr, false, true, agent->GetClock()));

    agent->ActionSendMsg(v, "hello", false, false, "");
    // One answer is expected here: the one for the 304 line command.
    ASSERT_TRUE(PumpUntil([&] { return answered == 1; }));
    auto lines = a.RequestsFor(304);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Param("visitorID"), "v1");
    const std::string firstRid = lines[0].Param("rid");
    EXPECT_FALSE(firstRid.empty());
    // The rid must be a real message ID, neither empty nor "0".
    EXPECT_NE(firstRid, "0");
    EXPECT_EQ(b.CountCmd(304), 0u) << "the visitor's own server only";

    // The server refuses the next line: its failure line, a fresh ID on both servers.
    a.SetAnswer(304, "0");
    // The fetch counts are read before the second send, so the comparisons below see only the
    // fetches that the failure caused.
    const size_t idsA = a.CountCmd(325);
    const size_t idsB = b.CountCmd(325);
    agent->ActionSendMsg(v, "second", false, false, "");
    ASSERT_TRUE(PumpUntil([&] { return answered >= 4; }));  // the line and two fetches
    // On a the count need only grow, while on b exactly one new fetch is expected.
    EXPECT_GT(a.CountCmd(325), idsA);
    EXPECT_EQ(b.CountCmd(325), idsB + 1);
    // Three items: the two sent lines and, at index 2, the failure line, which repeats the refused
    // text.
    ASSERT_EQ(v->CurChat->Items.size(), 3u);
    EXPECT_NE(v->CurChat->Items[2].Text.find("消息发送失败"), std::string::npos);
    EXPECT_NE(v->CurChat->Items[2].Text.find("second"), std::string::npos);

    a.ClearAnswer(304);
    agent->ActionSendMsg(v, "third", false, false, "");
    // The wait ends at the third 304 request on a and the fifth answer overall.
    ASSERT_TRUE(PumpUntil([&] { return a.CountCmd(304) == 3 && answered >= 5; }));
    lines = a.RequestsFor(304);
    EXPECT_EQ(lines[2].Param("rid").empty(), false);
    // A rid that differs from the first one shows that the fetched ID replaced the old one.
    EXPECT_NE(lines[2].Param("rid"), firstRid) << "a fresh message ID";
    EXPECT_EQ(v->CurChat->Items.size(), 4u) << "no failure line for the third";
}

}  // namespace
