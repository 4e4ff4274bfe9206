// The session object's side of a login: the changes a login recorded, applied on the GUI
// thread, and the own operator record of a successful login.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/ConfigModule.h"
#include "net/ChannelEnvironment.h"
#include "net/ChannelState.h"
#include "net/LoginDoneEventArgs.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/SRAgentController.h"
#include "net/SendingLiveMessageAgent.h"
#include "net/TFastServerDetector.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "protocol/down/FAQLore.h"
#include "protocol/down/GetFAQLoreXML.h"
#include "protocol/up/LMUpResponse.h"
#include "session/BusinessAgent.h"
#include "support/TestSupport.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

using Change = LoginDoneEventArgs::Change;
using Kind = Change::Kind;

constexpr const char* kStart = "http://start.example/velquin";
constexpr const char* kA = "http://a.example/velquin";
constexpr const char* kB = "http://b.example/velquin";

class BusinessAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The in-memory secret store is installed before the config module loads and before the
        // agent is built.
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        folder_ = std::make_unique<Kestrum::Test::TempProgramFolder>();
        // The config lists exactly one server, kStart, at index 0 with a count of 1, so kStart is
        // both the persisted URL and the current URL until a change moves one of them.
        folder_->Write("Config.ini", "[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=" +
                                         std::string(kStart) + "\r\n");
        AppConfig::ConfigModule::Load();
        agent_ = std::make_unique<BusinessAgent>();
    }
    // Teardown runs in the reverse order of SetUp: the agent goes before the config unloads, and
    // the folder goes last. The hosting test resets agent_ early, and resetting an empty
    // unique_ptr does nothing.
    void TearDown() override {
        agent_.reset();
        AppConfig::ConfigModule::Unload();
        folder_.reset();
    }

    // The helper wraps the changes in a result and applies them. The empty-list check proves that
    // ApplyLoginChanges consumes the list, which is what makes a second application of the same
    // result a no-op.
    void Apply(std::vector<Change> changes) {
        LoginDoneEventArgs result;
        result.changes = std::move(changes);
        agent_->ApplyLoginChanges(result);
        EXPECT_TRUE(result.changes.empty());
    }
    // CurrentUrl is the server the session is using now, PersistedUrl is the saved one, and
    // FastUrl comes from the detector singleton. The tests show these three can diverge.
    static std::string CurrentUrl() { return AppConfig::ServerConfig::Instance().GetCurrentUrl(); }
    static std::string PersistedUrl() {
        return AppConfig::ServerConfig::Instance().GetVelquinUrl();
    }
    static std::string FastUrl() { return TFastServerDetector::GetInstance().GetFastUrl(); }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder_;
    std::unique_ptr<BusinessAgent> agent_;
};

// A fresh agent already owns a main controller, but it is not in the map: the count is 0 and a
// lookup by its base URL finds nothing. The own operator record exists with an empty id.
TEST_F(BusinessAgentTest, ANewSessionHasAnIdleMainChannelAndNoOperator) {
    SRAgentController* main = agent_->GetMainController();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetSessionId(), "");
    EXPECT_EQ(agent_->GetMainSessionId(), "");
    EXPECT_EQ(agent_->ControllerCount(), 0u) << "no server has accepted yet";
    EXPECT_EQ(agent_->FindController(main->GetBaseUrl()), nullptr);
    ASSERT_NE(agent_->GetOwnOperator(), nullptr);
    EXPECT_EQ(agent_->GetOwnOperator()->OperatorID, "");
    EXPECT_TRUE(agent_->GetOperators().empty());
    EXPECT_EQ(agent_->GetFAQLore(), nullptr);
}

TEST_F(BusinessAgentTest, AnAcceptingServerIsServedByTheMainChannel) {
    SRAgentController* main = agent_->GetMainController();
    // Applying the two changes in order: OwnOperatorId sets the operator id to op1. Then
    // ServerAccepted(kA, S1) makes kA the current and fast URL, points the main controller at kA
    // with session S1, and maps kA to it. The persisted URL stays kStart.
    Apply({{Kind::OwnOperatorId, "op1", {}}, {Kind::ServerAccepted, kA, "S1"}});
    EXPECT_EQ(agent_->GetOperatorId(), "op1");
    EXPECT_EQ(CurrentUrl(), kA);
    EXPECT_EQ(PersistedUrl(), kStart);
    EXPECT_EQ(FastUrl(), kA);
    EXPECT_EQ(main->GetBaseUrl(), kA);
    EXPECT_EQ(main->GetSessionId(), "S1");
    EXPECT_EQ(agent_->GetMainSessionId(), "S1");
    EXPECT_EQ(agent_->FindController(kA), main);
    EXPECT_EQ(agent_->ControllerCount(), 1u);

    // A relogin to the same server renews the session of the same channel.
    Apply({{Kind::ServerAccepted, kA, "S2"}});
    // The second accept for kA reuses the mapped controller rather than adding one. Only the
    // session id moves from S1 to S2.
    EXPECT_EQ(agent_->GetMainController(), main);
    EXPECT_EQ(main->GetSessionId(), "S2");
    EXPECT_EQ(agent_->ControllerCount(), 1u);
}

TEST_F(BusinessAgentTest, AServerListGivesTheFirstServerTheMainChannelAndTheLastANewOne) {
    SRAgentController* first = agent_->GetMainController();
    // The first list entry (kA) takes over the existing main controller. The later entry (kB) gets
    // a new controller, and that last one becomes main, so the current and fast URLs follow kB.
    Apply({{Kind::ListServerAccepted, kA, "SA"}, {Kind::ListServerAccepted, kB, "SB"}});
    ASSERT_EQ(agent_->ControllerCount(), 2u);
    EXPECT_EQ(agent_->FindController(kA), first);
    SRAgentController* second = agent_->FindController(kB);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(agent_->GetMainController(), second);
    EXPECT_EQ(first->GetSessionId(), "SA");
    EXPECT_EQ(second->GetSessionId(), "SB");
    EXPECT_EQ(second->GetBaseUrl(), kB);
    EXPECT_EQ(CurrentUrl(), kB);
    EXPECT_EQ(FastUrl(), kB);

    // The same list again (a relogin): each server keeps its channel, with the new
    // session; no second channel is made beside a live one.
    Apply({{Kind::ListServerAccepted, kA, "SA2"}, {Kind::ListServerAccepted, kB, "SB2"}});
    // The repeated list finds both URLs already mapped, so the count stays 2. Main stays on the
    // last entry, kB.
    EXPECT_EQ(agent_->ControllerCount(), 2u);
    EXPECT_EQ(agent_->FindController(kA), first);
    EXPECT_EQ(agent_->FindController(kB), second);
    EXPECT_EQ(first->GetSessionId(), "SA2");
    EXPECT_EQ(second->GetSessionId(), "SB2");
    EXPECT_EQ(agent_->GetMainController(), second);
}

TEST_F(BusinessAgentTest, ARedirectPersistsTheServerRootOnly) {
    // A redirect writes only the persisted URL: the current URL stays kStart, and no controller is
    // mapped.
    Apply({{Kind::ServerRedirected, kB, {}}});
    EXPECT_EQ(PersistedUrl(), kB);
    EXPECT_EQ(CurrentUrl(), kStart);
    EXPECT_EQ(agent_->ControllerCount(), 0u);
}

TEST_F(BusinessAgentTest, ChangesApplyOnceAndInOrder) {
    LoginDoneEventArgs result;
    // Traced in order: accept kA/S1 maps kA to main; the redirect persists kA; accept kB/S2 moves
    // main to kB with S2. kA's map entry still points at the same main object.
    result.changes = {{Kind::ServerAccepted, kA, "S1"},
                      {Kind::ServerRedirected, kA, {}},
                      {Kind::ServerAccepted, kB, "S2"}};
    agent_->ApplyLoginChanges(result);
    EXPECT_EQ(CurrentUrl(), kB) << "the later change wins";
    EXPECT_EQ(agent_->GetMainController()->GetSessionId(), "S2");
    // The main channel is the entry of both servers it has served, as the steps said.
    EXPECT_EQ(agent_->FindController(kA), agent_->GetMainController());
    EXPECT_EQ(agent_->FindController(kB), agent_->GetMainController());

    // The current URL is put back to kStart and the same result is applied again. Its change list
    // was emptied by the first call, so the URL stays kStart.
    AppConfig::ServerConfig::Instance().SetCurrentUrl(kStart);
    agent_->ApplyLoginChanges(result);
    EXPECT_EQ(CurrentUrl(), kStart) << "an applied result changes nothing a second time";
}

TEST_F(BusinessAgentTest, ASuccessfulLoginRecordsTheOwnOperator) {
    struct Case {
        bool isAdmin;
        bool isHidden;
        int32_t role;
        int32_t status;
    };
    // The first case (not admin, not hidden) expects role 4 and status 1. The second (admin and
    // hidden) expects role 5 and status 4.
    const Case cases[] = {{false, false, 4, 1}, {true, true, 5, 4}};
    for (const auto& c : cases) {
        // Each case builds its own agent, so the second case does not start from the record the
        // first one filled.
        BusinessAgent agent;
        LoginDoneEventArgs result;
        result.companyID = "corp";
        result.operatorID = "typed-id";
        result.password = "scrambled";
        result.oid = "9001";
        result.isAdmin = c.isAdmin;
        result.isHidden = c.isHidden;
        result.permissions.Set(7);
        agent.ApplyLoginSuccess(result);
        const Operator* own = agent.GetOwnOperator();
        // The login id and password are taken from what was typed (operatorID, password). The
        // OperatorID comes from oid instead.
        EXPECT_EQ(own->LoginID, "typed-id");
        EXPECT_EQ(own->LoginPassword, "scrambled");
        EXPECT_EQ(own->OperatorID, "9001");
        EXPECT_EQ(own->Role, c.role);
        EXPECT_EQ(own->Status, c.status);
        EXPECT_TRUE(own->Permissions.Get(7));
        EXPECT_EQ(agent.GetCompanyId(), "corp");
        // After a successful login, the own record is also reachable through the operator map
        // under its oid.
        EXPECT_EQ(agent.FindOperator("9001"), own);
    }
}

TEST_F(BusinessAgentTest, AnOperatorAlreadyInTheMapUnderTheLoginIdStays) {
    auto colleague = std::make_shared<Operator>("9001");
    colleague->Status = Operator::kStatusBusy;
    // A colleague with the same id "9001" is put into the map before the login.
    ASSERT_TRUE(agent_->AddOperator(colleague));
    LoginDoneEventArgs result;
    result.oid = "9001";
    agent_->ApplyLoginSuccess(result);
    // The map entry is not replaced: it is still the colleague object, and the map holds one
    // entry. The own record's id is set to 9001 all the same.
    EXPECT_EQ(agent_->FindOperator("9001"), colleague.get());
    EXPECT_EQ(agent_->GetOwnOperator()->OperatorID, "9001");
    EXPECT_EQ(agent_->GetOperators().size(), 1u);
}

TEST_F(BusinessAgentTest, TheReloginCountdownReachesItsListenerOnly) {
    // With no listener bound, firing is harmless. Only the call made after Bind is recorded, with
    // its delay and attempt as passed.
    agent_->FireReLoginTimes(1000, 1);  // nobody listens: nothing happens
    std::vector<std::pair<int, int>> calls;
    Util::EventBinding binding;
    binding.Bind(agent_->Events().ReLoginTimes,
                 [&](int delay, int attempt) { calls.emplace_back(delay, attempt); });
    agent_->FireReLoginTimes(4000, 2);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(4000, 2));
}

TEST_F(BusinessAgentTest, TheKnowledgeBaseAnswerIsReplacedWhole) {
    auto first = std::make_unique<FAQLore>();
    first->text = "one";
    // SetFAQLore takes ownership of the answer. Passing nullptr clears the held one.
    agent_->SetFAQLore(std::move(first));
    ASSERT_NE(agent_->GetFAQLore(), nullptr);
    EXPECT_EQ(agent_->GetFAQLore()->text, "one");
    agent_->SetFAQLore(nullptr);
    EXPECT_EQ(agent_->GetFAQLore(), nullptr);
}

TEST_F(BusinessAgentTest, OnlyOwnChannelsEnterTheMap) {
    // SetController ignores a controller the agent did not create, such as this stack object.
    // AddController takes ownership and returns the pointer that SetController then accepts. The
    // snapshot lists (URL, controller) pairs.
    SRAgentController stranger("S", kA);
    agent_->SetController(kA, &stranger);
    EXPECT_EQ(agent_->FindController(kA), nullptr);
    SRAgentController* added =
        agent_->AddController(std::make_unique<SRAgentController>("S", kA));
    agent_->SetController(kA, added);
    EXPECT_EQ(agent_->FindController(kA), added);
    auto snapshot = agent_->GetControllers();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].first, kA);
}

TEST_F(BusinessAgentTest, TheSessionHostsTheChannelsWhileItLives) {
    const auto& env = ChannelEnvironment::Default();
    // While the agent lives, it is the default environment's host. FindChannel returns the main
    // controller's channel state once kA is accepted, and destroying the agent clears the host.
    EXPECT_EQ(env->GetHost(), agent_.get());
    EXPECT_EQ(agent_->FindChannel(kA), nullptr);
    Apply({{Kind::ServerAccepted, kA, "S1"}});
    EXPECT_EQ(agent_->FindChannel(kA), agent_->GetMainController()->GetChannelState());
    EXPECT_EQ(agent_->FindChannel(kA)->GetSessionId(), "S1");
    agent_.reset();
    EXPECT_EQ(env->GetHost(), nullptr) << "a destroyed session object is no host";
}

TEST_F(BusinessAgentTest, AReloginReadsAndRenewsTheOwnRecord) {
    LoginDoneEventArgs result;
    result.companyID = "corp";
    result.operatorID = "typed-id";
    result.password = "scrambled";
    result.oid = "9001";
    result.isHidden = true;
    result.permissions.Set(Operator::kTakeChatsFlag);
    agent_->ApplyLoginSuccess(result);
    // The chat count is set on the own record and read back through the agent.
    agent_->GetOwnOperator()->SetChatCount(3);
    EXPECT_EQ(agent_->GetOwnChatCount(), 3);

    // The relogin identity is read from the own record. Its status is hidden here because the
    // login result had isHidden set.
    const ChannelHost::ReloginIdentity id = agent_->GetReloginIdentity();
    EXPECT_EQ(id.companyId, "corp");
    EXPECT_EQ(id.loginId, "typed-id");
    EXPECT_EQ(id.password, "scrambled");
    EXPECT_EQ(id.status, Operator::kStatusHidden);

    // SetOwnOperatorAfterRelogin replaces only the id and the status; the login id, among others,
    // stays.
    agent_->SetOwnOperatorAfterRelogin("9002", Operator::kStatusOnline);
    EXPECT_EQ(agent_->GetOwnOperator()->OperatorID, "9002");
    EXPECT_EQ(agent_->GetOwnOperator()->Status, Operator::kStatusOnline);
    EXPECT_EQ(agent_->GetOwnOperator()->LoginID, "typed-id") << "nothing else changes";
}

// Every channel's relogin asks for the status from before the loss, also after the first
// channel's loss reset the own record; a relogin's status ends that.
TEST_F(BusinessAgentTest, EveryChannelReloginAsksForTheStatusFromBeforeTheLoss) {
    // The own record is put into the map through shared_from_this, so OnConnectionLost resets it
    // like any other entry. The first loss remembers Away before setting Offline. The second loss
    // does not overwrite the remembered status with Offline, and the relogin's Online status
    // replaces it.
    agent_->AddOperator(agent_->GetOwnOperator()->shared_from_this());
    agent_->GetOwnOperator()->Permissions.Set(Operator::kTakeChatsFlag);
    agent_->GetOwnOperator()->Status = Operator::kStatusAway;
    agent_->OnConnectionLost();  // the first channel
    EXPECT_EQ(agent_->GetReloginIdentity().status, Operator::kStatusAway);
    agent_->OnConnectionLost();  // a further channel
    EXPECT_EQ(agent_->GetReloginIdentity().status, Operator::kStatusAway);
    EXPECT_EQ(agent_->GetOwnOperator()->Status, Operator::kStatusOffline);
    agent_->SetOwnOperatorAfterRelogin("9002", Operator::kStatusOnline);
    EXPECT_EQ(agent_->GetReloginIdentity().status, Operator::kStatusOnline);
}

// A channel that a relogin's server list makes after the channels were started runs like
// them: no pause left, the same poll rate.
TEST_F(BusinessAgentTest, AChannelMadeAfterTheStartRunsLikeTheOthers) {
    // The order matters: kA is accepted, the agents are activated, and the poll rate is set to 0.5
    // before the relogin list creates kB's controller. The test checks that the late controller
    // still gets no pause and the 0.5 rate.
    Apply({{Kind::ServerAccepted, kA, "S1"}});
    agent_->ActivateAgents();
    agent_->SetPollRate(0.5f);
    Apply({{Kind::ListServerAccepted, kA, "S2"}, {Kind::ListServerAccepted, kB, "S3"}});
    SRAgentController* made = agent_->FindController(kB);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetSendingAgent()->GetPauseCount(), 0);
    EXPECT_EQ(made->GetReceivingAgent()->GetPauseCount(), 0);
    EXPECT_FLOAT_EQ(made->GetReceivingAgent()->GetPollRate(), 0.5f);
}

TEST_F(BusinessAgentTest, LosingAndRegainingTheConnectionReachTheListener) {
    auto colleague = std::make_shared<Operator>("7");
    colleague->Status = Operator::kStatusBusy;
    agent_->AddOperator(colleague);
    // The own record is in the map once a login succeeded; it may take chats.
    agent_->AddOperator(agent_->GetOwnOperator()->shared_from_this());
    agent_->GetOwnOperator()->Permissions.Set(Operator::kTakeChatsFlag);
    agent_->GetOwnOperator()->Status = Operator::kStatusAway;
    std::vector<int> events;
    // The reset does not depend on a listener: Busy and Away both become Offline.
    agent_->OnConnectionLost();  // no listener yet: statuses still reset
    EXPECT_EQ(colleague->Status, Operator::kStatusOffline);
    EXPECT_EQ(agent_->GetOwnOperator()->Status, Operator::kStatusOffline);

    Util::EventBinding binding;
    binding.Bind(agent_->Events().ConnectionChanged, [&](int status) { events.push_back(status); });
    agent_->OnConnectionLost();
    agent_->OnReLoginSuccess("S9");
    // ConnectionChanged reports 0 for the loss and then 1 for the relogin success, in that order.
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
}

}  // namespace

// The knowledge-base answer comes back as the result of its query: a success replaces
// the held answer and reports it, a failure reports that there is none.
TEST_F(BusinessAgentTest, KnowledgeBaseAnswerReplacesTheHeldOneAndIsReported) {
    std::vector<std::pair<FAQLore*, bool>> seen;
    Util::EventBinding binding;
    // The listener records each reported answer pointer and success flag.
    binding.Bind(agent_->Events().FAQLoreArrived,
                 [&](FAQLore* lore, bool ok) { seen.emplace_back(lore, ok); });

    // A query with answer text, returned with code 1, counts as a success. The held answer's text
    // is the answer text unchanged, and the reported pointer is the held answer itself.
    auto query = std::make_unique<GetFAQLoreXML>("op", "sid", "name", "q", "corp");
    query->SetAnswerText("<r><m sessionid=\"S9\"></m></r>");
    agent_->LMUpResponseHander(std::make_unique<LMUpResponse>(std::move(query), 1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].second);
    ASSERT_NE(agent_->GetFAQLore(), nullptr);
    EXPECT_EQ(seen[0].first, agent_->GetFAQLore());
    EXPECT_EQ(agent_->GetFAQLore()->text, "<r><m sessionid=\"S9\"></m></r>");

    // A query returned with code 0 is reported as (nullptr, false). The answer from the earlier
    // success stays held.
    agent_->LMUpResponseHander(std::make_unique<LMUpResponse>(
        std::make_unique<GetFAQLoreXML>("op", "sid", "name", "q", "corp"), 0));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, nullptr);
    EXPECT_FALSE(seen[1].second);
    EXPECT_NE(agent_->GetFAQLore(), nullptr) << "a failed query keeps the answer held";
}

// The process's session object is destroyed at the process's end, exit() included, before
// the process-wide objects it reaches (the record manager's command thread): the process
// ends with its code instead of reaching a manager already destroyed. A child process of
// its own, as it ends.
TEST(BusinessAgentExit, AnExitWithTheSessionObjectSetEndsWithItsCode) {
    // The threadsafe style re-executes the test binary for the child. So the statement sets the
    // secret store and the process-wide agent, then calls exit(3), in a fresh process. Only the
    // exit code is checked, not stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
            SetBusinessAgent(std::make_unique<BusinessAgent>());
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}
