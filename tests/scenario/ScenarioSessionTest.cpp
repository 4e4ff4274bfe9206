// The built-in scenario played fast by the simulated server against a session on real
// channels: the console's operator picks a waiting visitor and chats with it, a colleague
// transfers a chat, visitors leave and are removed, operators change their status.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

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
#include "sim/ScenarioPlayer.h"
#include "sim/SimChatServer.h"
#include "support/TestSupport.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

constexpr const char* kMe = "op1";

class ScenarioSession : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        folder = std::make_unique<Kestrum::Test::TempProgramFolder>();
        AppConfig::ConfigModule::Load();
        sim.SetPollHoldMs(30000);  // a quiet moment holds the poll, as the real server does
        ASSERT_TRUE(sim.Start());
        agent = std::make_unique<BusinessAgent>();
        target = std::make_shared<Platform::ManualMessageTarget>([this](Platform::Message& m) {
            if (RunChannelCall(m)) return;
            if (m.id == Platform::Msg::kUpResponse)
                agent->LMUpResponseHander(m.payload.Take<LMUpResponse>());
            else if (m.id == Platform::Msg::kDownMessage)
                agent->LMDownMessageHandler(m.payload.Take<LMDownMessage>());
        });
        env = std::make_shared<ChannelEnvironment>();
        env->mainWindow = std::make_shared<MainWindowLink>();
        env->mainWindow->Set(target);
        env->SetHost(agent.get());
        auto* controller =
            agent->AddController(std::make_unique<SRAgentController>("SID", sim.BaseUrl(), env));
        agent->SetController(sim.BaseUrl(), controller);
        agent->SetMainController(controller);

        // The own operator as a login leaves it: online, allowed to take chats.
        me = agent->GetOwnOperator();
        me->LoginID = "demo";
        me->OperatorID = kMe;
        me->Permissions.Set(Operator::kTakeChatsFlag);
        me->Status = Operator::kStatusOnline;
        agent->AddOperator(me->shared_from_this());

        auto& events = agent->Events();
        binding.Bind(events.VisitorDestroyed, [this](Visitor* v) { destroyed.insert(v->ID); });
        binding.Bind(events.OperatorTransferChatToMe,
                     [this](Operator* op, Visitor* v, const std::string& reason) {
                         transfers.push_back(op->OperatorID + ">" + v->ID + ":" + reason);
                     });
        binding.Bind(events.OperatorSendMsgToMe,
                     [this](Operator*, bool, const std::string&) { ++operatorLines; });
    }
    void TearDown() override {
        binding.Reset();
        sim.StopScenario();
        agent.reset();  // stops the channels first
        target->Close();
        env->mainWindow->Reset();
        sim.Stop();
        AppConfig::ConfigModule::Unload();
        folder.reset();
    }

    // Plays the GUI thread until `done` holds; the time-out is generous, not a measure.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            target->PumpFor(20);
        }
        return true;
    }

    // The visitor lines of a chat (kind 0 from the visitor).
    static size_t VisitorLines(const ChattingActivity* chat) {
        size_t n = 0;
        if (chat)
            for (const auto& item : chat->Items) n += item.Kind == 0 && item.Sender == 0;
        return n;
    }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder;
    Sim::SimChatServer sim;
    std::unique_ptr<BusinessAgent> agent;
    std::shared_ptr<Platform::ManualMessageTarget> target;
    std::shared_ptr<ChannelEnvironment> env;
    Operator* me = nullptr;
    Util::EventBinding binding;
    std::set<std::string> destroyed;
    std::vector<std::string> transfers;
    int operatorLines = 0;
};

TEST_F(ScenarioSession, ThePlayedScenarioEndsWithAChatATransferADepartureAndNewStatuses) {
    Sim::ScenarioOptions options;
    options.seed = 7;
    options.timeScale = 10;
    std::string error;
    ASSERT_TRUE(sim.PlayScenario(Sim::DefaultScenarioText(), options, &error)) << error;
    agent->ActivateAgents();

    // The company arrives first: twenty colleagues besides the own operator.
    ASSERT_TRUE(PumpUntil([&] { return agent->Operators.size() >= 21; }));

    std::map<std::string, int32_t> firstStatus;
    for (const auto& [id, op] : agent->Operators) firstStatus[id] = op->Status;
    EXPECT_EQ(agent->FindOperator("op2")->Name, "王芳");
    EXPECT_EQ(me->Name, "演示客服") << "the company's list names the own operator too";

    // A visitor asks for a chat; the operator picks it and the visitor writes.
    Visitor* asking = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        asking = agent->FindVisitor("v1");
        return asking && asking->GetState() == 1;
    }));
    agent->ActionPickVisitor(asking);
    ASSERT_TRUE(PumpUntil([&] {
        return asking->GetState() == 2 && asking->CurChat && asking->CurChat->GetOp() == me &&
               VisitorLines(asking->CurChat) >= 1;
    }));
    EXPECT_EQ(sim.RequestsFor(308).at(0).Param("visitorID"), "v1");

    // Each reply is answered by the visitor.
    agent->ActionSendMsg(asking, "您好，请问有什么可以帮您？", false, false, "");
    ASSERT_TRUE(PumpUntil([&] { return VisitorLines(asking->CurChat) >= 2; }));
    EXPECT_EQ(sim.CountCmd(304), 1u);

    // A colleague transfers a chat to the operator, who takes it over.
    ASSERT_TRUE(PumpUntil([&] { return !transfers.empty(); }));
    EXPECT_EQ(transfers[0], "op6>v5:客户咨询退款流程，转给您处理");
    Visitor* transferred = agent->FindVisitor("v5");
    ASSERT_NE(transferred, nullptr);
    EXPECT_EQ(transferred->GetState(), 5);
    agent->SetCurVisitor(transferred);
    agent->ActionAcceptTransfer(false);
    ASSERT_TRUE(PumpUntil([&] {
        return transferred->GetState() == 2 && transferred->CurChat &&
               transferred->CurChat->GetOp() == me && VisitorLines(transferred->CurChat) >= 1;
    }));

    // A visitor leaves the site and is removed; another one's chat with a colleague ends.
    ASSERT_TRUE(PumpUntil([&] { return destroyed.count("v4") == 1; }));
    ASSERT_TRUE(PumpUntil([&] {
        Visitor* v3 = agent->FindVisitor("v3");
        return v3 && v3->GetState() == 16 && !v3->CurChat && !v3->PastChats.empty();
    }));

    // Colleagues change their status and write to the operator now and then.
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& [id, op] : agent->Operators)
            if (op.get() != me && op->Status != firstStatus[id]) return true;
        return false;
    }));
    ASSERT_TRUE(PumpUntil([&] { return operatorLines >= 1; }));

    // The chat with the operator is still open and holds both sides.
    EXPECT_EQ(asking->CurChat->GetOp(), me);
    EXPECT_GE(VisitorLines(asking->CurChat), 2u);
}

}  // namespace
