// The replay program over the recorded batches in tests/data/replay/ (run as a program, its
// printed summary compared whole), and the harness under it: command results as told, the
// model's rules after a replay.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LiveBlocks.h"
#include "config/ConfigModule.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "replay/harness/ReplayHarness.h"
#include "support/TestSupport.h"

namespace Kestrum::Test {
namespace {

using Replay::ReplaySession;

struct ProgramRun {
    int status = -1;
    std::string out;
};

ProgramRun RunReplay(const std::string& arguments) {
    ProgramRun run;
    const std::string command =
        std::string(VELQUIN_REPLAY_PROGRAM) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const std::string kData = VELQUIN_REPLAY_DATA;

// Three batches: two operators and two browsing visitors (and a page of an unknown one);
// a chat request, the chat list (with me, with a colleague, of an unknown operator), two
// visitor lines (one of an unknown visitor) and a request the walk cannot read; then my
// chat ends, the colleague's visitor leaves and is removed, an operator goes offline and
// a waiting visitor is not removed; then a colleague's chat I am part of, its earlier
// lines, and two invitations to join (one answered yes and accepted, one for an unknown
// visitor).
TEST(ReplayProgram, PrintsTheSummaryOfTheRecordedBatches) {
    const ProgramRun run = RunReplay("--operator me " + kData);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.out, R"(batches 4
messages 18
  801 1
  802 2
  803 2
  804 1
  806 3
  813 2
  817 2
  828 1
  855 2
  867 2
model
  activities 5
  chatting with me 1
  current visitor 1
  open chats 1
  operators 3
  operators in status 0 1
  operators in status 1 2
  pages 1
  phone visitors 0
  visitors 2
  visitors in state 0 1
  visitors in state 18 1
  waiting evaluations 1
commands 2
  324 1
  352 1
events 56
  CurChatChanged 5
  CurTracingListChanged 4
  CurVisitorChanged 1
  CurVisitorStateChanged 6
  DelBalloonMsg 1
  DownMessageArrived 18
  OperatorOffline 1
  OperatorOnline 1
  OperatorStatusChanged 3
  OperatorStatusGroup 2
  PersonInformation 1
  UpCommandQueued 1
  UpResponseHandled 2
  ViewInstantTyping 1
  VisitorChattingWithMe 1
  VisitorChattingWithOthers 1
  VisitorDestroyed 1
  VisitorOffline 1
  VisitorSendMsgToMe 1
  VisitorVisitingWeb 2
  VisitorWaitForChatting 1
  WaitForEvalueComing 1
errors 2
  [error]  ReceivingLiveMessageAgent.ParseToSendLiveMessage   Parse a node of the down xml document with an exception,just ignore it
  [error]  recive message error '' is not a valid integer value   
)");
}

TEST(ReplayProgram, RefusesBadArgumentsAndMissingBatches) {
    for (const std::string& arguments :
         std::vector<std::string>{"", "--result", "--result x " + kData, "--result 324=y " + kData,
                                  "--bogus " + kData, kData + "/no-such-batch.xml"}) {
        const ProgramRun run = RunReplay(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
    }
}

TEST(ReplayProgram, ReadsSingleFilesInTheOrderGiven) {
    const ProgramRun run =
        RunReplay("--operator me " + kData + "/002-chats.xml " + kData + "/001-arrivals.xml");
    ASSERT_EQ(run.status, 0);
    // The chat list came before the colleagues were known: only my chat applies, and the
    // first visitor (the request) arrived while nobody was current, so no details request.
    EXPECT_NE(run.out.find("\n  visitors 3\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  open chats 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\ncommands 0\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("VisitorChattingWithOthers"), std::string::npos) << run.out;
}

class Harness : public ::testing::Test {
protected:
    // The settings are loaded once for the suite, so that each session does not write
    // them back when it goes.
    static void SetUpTestSuite() {
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        suiteFolder = new TempProgramFolder;
        Velquin::AppConfig::ConfigModule::Load();
    }
    static void TearDownTestSuite() {
        Velquin::AppConfig::ConfigModule::Unload();
        delete suiteFolder;
        suiteFolder = nullptr;
    }
    static std::string Batch(const std::string& name) {
        std::ifstream in(kData + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void FeedAll(ReplaySession& session) {
        for (const auto& file : Replay::BatchFiles(kData))
            session.Feed(Batch(file.filename().string()));
    }
    static inline TempProgramFolder* suiteFolder = nullptr;
};

// A command's result as told: a failed visitor-details request is sent again three times.
TEST_F(Harness, AnswersCommandsWithTheResultsAsTold) {
    for (const auto& [results, expected] :
         std::vector<std::pair<std::map<int32_t, int32_t>, int>>{{{}, 1}, {{{324, 0}}, 4}}) {
        ReplaySession::Options options;
        options.ownOperatorId = "me";
        options.resultByCode = results;
        ReplaySession session(options);
        FeedAll(session);
        EXPECT_EQ(session.Summary().commands, (std::map<int32_t, int>{{324, expected}, {352, 1}}));
    }
}

TEST_F(Harness, TheReplayedModelKeepsItsRules) {
    for (const std::string own : {"me", "op2", ""}) {
        ReplaySession::Options options;
        options.ownOperatorId = own;
        ReplaySession session(options);
        FeedAll(session);
        EXPECT_EQ(Replay::CheckModel(session.Agent()), std::vector<std::string>{}) << own;
    }
}

// The rules catch a broken model: a visitor keyed under another ID, a current visitor
// outside the model, an open chat that is also archived.
TEST_F(Harness, ModelCheckFindsBrokenRules) {
    ReplaySession session({});
    auto& agent = session.Agent();
    agent.AddVisitor("v1");
    agent.Visitors["v2"] = agent.Visitors["v1"];
    EXPECT_EQ(Replay::CheckModel(agent),
              (std::vector<std::string>{"visitor v2: keyed under another ID than its own v1",
                                        "visitor v2: not found by its ID"}));
    agent.Visitors.erase("v2");

    auto* chat = agent.AddActivity(std::make_unique<Velquin::ChattingActivity>(
        0, agent.FindVisitor("v1"), nullptr, false, true));
    agent.FindVisitor("v1")->CurChat = chat;
    agent.FindVisitor("v1")->PastChats.push_back(chat);
    EXPECT_EQ(Replay::CheckModel(agent),
              std::vector<std::string>{"visitor v1: open chat also archived"});
}

// The visits and chats of a visitor stay in the session's activity list for the whole
// session; the visitor's own storage is given back when it is removed. Each round of the
// recorded batches brings visitors, removes one, and adds activities: the blocks of a
// visitor's size stay level however many rounds are replayed.
TEST_F(Harness, ARemovedVisitorsStorageIsGivenBackWhileItsActivitiesStay) {
    ReplaySession::Options options;
    options.ownOperatorId = "me";
    ReplaySession session(options);
    const auto visitorBlocks = [] {
        // The visitor alone, or with a control block beside it.
        return LiveBlocks(sizeof(Velquin::Visitor), sizeof(Velquin::Visitor) + 64);
    };
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) FeedAll(session);
    const long blocks = visitorBlocks();
    const size_t activities = session.Agent().ActivityList.size();
    const size_t visitors = session.Agent().Visitors.size();
    for (int round = 0; round < kRounds; ++round) FeedAll(session);
    EXPECT_GE(session.Agent().ActivityList.size(), activities + kRounds) << "activities stay";
    EXPECT_EQ(session.Agent().Visitors.size(), visitors);
    EXPECT_EQ(visitorBlocks(), blocks) << "the storage of removed visitors was kept";
}

}  // namespace
}  // namespace Kestrum::Test
