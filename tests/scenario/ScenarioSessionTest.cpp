// The built-in scenario played fast by the simulated server against a session on real
// channels: the console's operator picks a waiting visitor and chats with it, a colleague
// transfers a chat, visitors leave and are removed, operators change their status.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/ConfigModule.h"
#include "config/ServerConfig.h"
#include "net/ChannelCall.h"
#include "net/ChannelClock.h"
#include "net/ChannelEnvironment.h"
#include "net/MainWindowLink.h"
#include "net/SRAgentController.h"
#include "platform/MessageTarget.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "platform/Tick.h"
#include "platform/WorkerThread.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/up/ConnectionStatus.h"
#include "protocol/up/LMUpResponse.h"
#include "session/BusinessAgent.h"
#include "sim/ScenarioPlayer.h"
#include "sim/SimChatServer.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

constexpr const char* kMe = "op1";

// How many lines of the visitor's chats, past and open, hold `text`.
size_t LinesHolding(const Visitor* v, const std::string& text) {
    size_t n = 0;
    std::vector<const ChattingActivity*> chats(v->PastChats.begin(), v->PastChats.end());
    if (v->CurChat) chats.push_back(v->CurChat);
    for (const ChattingActivity* c : chats)
        for (const auto& item : c->Items) n += item.Text.find(text) != std::string::npos;
    return n;
}

// The channels' clock at ten times the speed: their pauses between polls and the relogin's
// delays last a tenth, as the scenario plays ten times faster.
class TenfoldClock : public ChannelClock {
public:
    int64_t NowMs() override { return Platform::SteadyMs() * 10; }
    bool Sleep(int64_t ms, Platform::StopSignal& stop) override {
        if (stop.Requested()) return false;
        return ms <= 0 || stop.SleepFor(ms / 10);
    }
    int64_t WorkerDelayMs(int64_t ms) override { return ms / 10; }
};

class ScenarioSession : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        folder = std::make_unique<Kestrum::Test::TempProgramFolder>();
        AppConfig::ConfigModule::Load();
        sim.SetPollHoldMs(PollHoldMs());
        // Every message stays until a later poll shows the console has it: a reply the
        // console did not take (one past its limit on a busy machine) loses none.
        sim.SetAckByLastMsgTime(true);
        ASSERT_TRUE(sim.Start());
        // A relogin logs in at the configured server.
        AppConfig::ServerConfig::Instance().SetCurrentUrl(sim.BaseUrl());
        agent = std::make_unique<BusinessAgent>();
        target = std::make_shared<Platform::ManualMessageTarget>([this](Platform::Message& m) {
            if (RunChannelCall(m)) return;
            if (m.id == Platform::Msg::kUpResponse)
                agent->LMUpResponseHander(m.payload.Take<LMUpResponse>());
            else if (m.id == Platform::Msg::kDownMessage)
                agent->LMDownMessageHandler(m.payload.Take<LMDownMessage>());
            else if (m.id == Platform::Msg::kConnectionStatus)
                // Every controller hears of a bad connection, as the main window passes it
                // on; a bad one starts a relogin.
                if (auto status = m.payload.Take<ConnectionStatus>())
                    for (const auto& [url, controller] : agent->GetControllers())
                        if (controller) controller->OnConnectionStatus(*status);
        });
        env = std::make_shared<ChannelEnvironment>();
        env->mainWindow = std::make_shared<MainWindowLink>();
        env->mainWindow->Set(target);
        if (FastChannels()) env->clock = std::make_shared<TenfoldClock>();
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
    // Whether the channels run on the tenfold clock.
    virtual bool FastChannels() const { return false; }
    // A quiet moment holds the poll, as the real server does: 30 s on the channels' clock,
    // 3 s on the tenfold one, well within the 10 s its limit for a whole poll lasts there.
    int PollHoldMs() const { return FastChannels() ? 3000 : 30000; }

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
    bool PumpUntil(
        const std::function<bool()>& done,
        std::chrono::milliseconds limit = Kestrum::Test::WaitLimit(std::chrono::seconds(60))) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            target->PumpFor(20);
        }
        return true;
    }

    // Plays the GUI thread until `server`, holding nothing for the console, has answered
    // a poll that the console made after this call (empty, then) and whatever that answer
    // set off on the GUI thread has run.
    bool PumpPastAnEmptyReply(Sim::SimChatServer& server) {
        const size_t polls = server.CountCmd(303);
        // A poll is made only once the one before it came back and was handled: the second
        // poll from now follows an answer to one made after this call.
        if (!PumpUntil([&] { return server.CountCmd(303) >= polls + 2; })) return false;
        target->Pump();
        return true;
    }

    // What went between the console and `server`, for a wait that timed out: its polls,
    // the messages its scenario sent, those its poll answers carried (again when answered
    // again) and those still queued.
    static std::string Traffic(const Sim::SimChatServer& server) {
        return "polls " + std::to_string(server.CountCmd(303)) + ", messages sent " +
               std::to_string(server.Player() ? server.Player()->SentCount() : 0) + ", answered " +
               std::to_string(server.AnsweredMessageCount()) + ", queued " +
               std::to_string(server.QueuedMessageCount());
    }

    // The visitor lines of a chat (kind 0 from the visitor).
    static size_t VisitorLines(const ChattingActivity* chat) {
        size_t n = 0;
        if (chat)
            for (const auto& item : chat->Items) n += item.Kind == 0 && item.Sender == 0;
        return n;
    }

    // The visitor lines of every chat of a visitor in the model, oldest chat first.
    static std::vector<std::string> VisitorLineTexts(const Visitor* visitor) {
        std::vector<std::string> texts;
        if (!visitor) return texts;
        std::vector<const ChattingActivity*> chats(visitor->PastChats.begin(),
                                                   visitor->PastChats.end());
        if (visitor->CurChat) chats.push_back(visitor->CurChat);
        for (const ChattingActivity* chat : chats)
            for (const auto& item : chat->Items)
                if (item.Kind == 0 && item.Sender == 0) texts.push_back(item.Text);
        return texts;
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

// The scenario played fast while the server is stopped and started again twice, as a
// server restart does: it forgets every session, so the console's polls are refused until
// it logs in again by itself. Each run of the server adds a visitor of its own who chats
// with the console's operator and writes a numbered line every 100 to 200 ms. Every line a
// server answered reaches the model once and in order (the numbers run from 1 without a
// gap or a repeat, up to at least the last line the server had sent before it stopped),
// and the console still polls the last server at the end.
class ScenarioSessionFast : public ScenarioSession {
protected:
    bool FastChannels() const override { return true; }
};

TEST_F(ScenarioSessionFast, ReloginsAfterServerRestartsLoseAndRepeatNoChatLine) {
    constexpr int kRuns = 3;
    constexpr int kLinesPerRun = 40;
    const int port = sim.Port();
    auto id = [](int run) { return "soak" + std::to_string(run); };
    auto line = [&](int run, int n) { return id(run) + " 第" + std::to_string(n) + "句"; };
    auto script = [&](int run) {
        const std::string v = id(run);
        return std::string(Sim::DefaultScenarioText()) + "\ndef " + v + " vid=" + v +
               " vna=\"客户" + std::to_string(run) +
               "\" vtp=3 ip=10.0.0.1 cou=\"中国\" pvc=\"上海\" ct=\"上海\" lan=zh-cn ckid=ck-" + v +
               " tms=1\nat 200 send 803 @" + v + " etm=$now\nat 400 send 802 @" + v +
               " oid=$me stm=$now mid=rec-" + v +
               " q=\"\" enterUrl=\"http://www.example.com/\" ser=\"\" key=\"\" ref=\"\" "
               "alias=\"\" page=\"\" shopid=\"s1\" cn=\"\" lna=\"\" channelType=web "
               "versionCode=1\nevery 1s~2s from 1s times " +
               std::to_string(kLinesPerRun) + " send 813 fid=" + v + " text=\"" + v + " 第$i句\"\n";
    };
    // The soak lines of a run the player has sent so far.
    auto sentLines = [&](Sim::SimChatServer& server, int run) {
        size_t n = 0;
        const std::string from = "fid=\"" + id(run) + "\"";
        for (const std::string& e : server.Player()->Sent())
            n += e.find("tp=\"813\"") != std::string::npos && e.find(from) != std::string::npos;
        return n;
    };
    auto modelLines = [&](int run) { return VisitorLineTexts(agent->FindVisitor(id(run))); };

    Sim::ScenarioOptions options;
    options.timeScale = 10;
    options.seed = 1;
    std::string error;
    ASSERT_TRUE(sim.PlayScenario(script(0), options, &error)) << error;
    agent->ActivateAgents();

    std::vector<size_t> sentBeforeStop(kRuns, kLinesPerRun);
    std::unique_ptr<Sim::SimChatServer> restarted;
    Sim::SimChatServer* server = &sim;
    for (int run = 0; run + 1 < kRuns; ++run) {
        // Half of this run's lines reach the model; the server stops at a moment when the
        // console has acknowledged all it queued (a restart loses what it still holds).
        ASSERT_TRUE(PumpUntil([&] { return modelLines(run).size() >= kLinesPerRun / 2; }))
            << id(run) << ": " << modelLines(run).size() << " lines; logins "
            << server->CountCmd(301) << ", polls " << server->CountCmd(303) << ", requests "
            << server->Requests().size() << ", visitor "
            << (agent->FindVisitor(id(run)) ? agent->FindVisitor(id(run))->GetState() : -1);
        ASSERT_TRUE(PumpUntil([&] { return server->QueuedMessageCount() == 0; }));
        sentBeforeStop[run] = sentLines(*server, run);
        server->Stop();

        // A pause without any server, then a new one on the same address that knows no
        // session of before.
        target->PumpFor(1500);
        auto next = std::make_unique<Sim::SimChatServer>();
        next->SetPollHoldMs(PollHoldMs());
        next->SetAckByLastMsgTime(true);
        next->SetSessionCheck(true);
        ASSERT_TRUE(next->Start(port)) << "port " << port;
        options.seed = static_cast<uint32_t>(run + 2);
        ASSERT_TRUE(next->PlayScenario(script(run + 1), options, &error)) << error;
        restarted = std::move(next);  // the server before is destroyed here
        server = restarted.get();
    }
    ASSERT_TRUE(PumpUntil([&] { return modelLines(kRuns - 1).size() >= kLinesPerRun; }))
        << modelLines(kRuns - 1).size() << " lines of the last run";
    EXPECT_GE(server->CountCmd(301), 1u) << "the last server was logged in to again";

    for (int run = 0; run < kRuns; ++run) {
        const std::vector<std::string> got = modelLines(run);
        ASSERT_GE(got.size(), sentBeforeStop[run]) << id(run) << ": lines were lost";
        std::vector<std::string> expected;
        for (size_t n = 1; n <= got.size(); ++n) expected.push_back(line(run, static_cast<int>(n)));
        EXPECT_EQ(got, expected) << id(run);
    }
    // Still polling: the last server gets further polls after the last line.
    const size_t polls = server->CountCmd(303);
    ASSERT_TRUE(PumpUntil([&] { return server->CountCmd(303) > polls; }));
}

// The server stops during two chats with the console's operator and starts again after one
// of the visitors has left: the console logs in again by itself, and the new server's chat
// list reports only the visitor who stayed. The chat of the one who left gets its end line
// once the settling time has passed (an empty reply may come between two parts of a list);
// the other goes on in the same chat without one. A second restart changes neither.
TEST_F(ScenarioSessionFast, AChatWhoseVisitorLeftDuringAnOutageGetsItsEndLineAfterTheRelogin) {
    const int port = sim.Port();
    auto def = [](const std::string& v, const std::string& name) {
        return "def " + v + " vid=" + v + " vna=\"" + name +
               "\" vtp=3 ip=10.0.0.1 cou=\"中国\" pvc=\"上海\" ct=\"上海\" lan=zh-cn ckid=ck-" + v +
               " tms=1\n";
    };
    auto chat = [](const std::string& v) {
        return "at 100 send 802 @" + v + " oid=$me stm=1700000000000 mid=rec-" + v + "\n";
    };
    const std::string defs = def("gone", "客户甲") + def("stay", "客户乙");
    const std::string before = defs + chat("gone") + chat("stay") +
                               "at 300 send 813 fid=gone text=\"你好\"\n"
                               "at 300 send 813 fid=stay text=\"在吗\"\n";
    const std::string after = defs + chat("stay") + "at 300 send 813 fid=stay text=\"还在\"\n";

    Sim::ScenarioOptions options;
    options.timeScale = 10;
    std::string error;
    ASSERT_TRUE(sim.PlayScenario(before, options, &error)) << error;
    agent->ActivateAgents();
    Visitor* gone = nullptr;
    Visitor* stay = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        gone = agent->FindVisitor("gone");
        stay = agent->FindVisitor("stay");
        return gone && stay && VisitorLines(gone->CurChat) == 1 && VisitorLines(stay->CurChat) == 1;
    }));
    ChattingActivity* stayChat = stay->CurChat;
    ASSERT_EQ(gone->CurChat->GetOp(), me);
    ASSERT_EQ(stayChat->GetOp(), me);

    std::unique_ptr<Sim::SimChatServer> restarted;
    Sim::SimChatServer* server = &sim;
    for (int outage = 1; outage <= 2; ++outage) {
        ASSERT_TRUE(PumpUntil([&] { return server->QueuedMessageCount() == 0; }));
        server->Stop();
        ASSERT_TRUE(PumpUntil([&] { return gone->GetState() == 16 && stay->GetState() == 16; }))
            << "outage " << outage;
        target->PumpFor(500);
        auto next = std::make_unique<Sim::SimChatServer>();
        // Held long enough for the script's list and line, short enough for the console to
        // learn soon that the server has sent all it holds.
        next->SetPollHoldMs(2000);
        next->SetAckByLastMsgTime(true);
        next->SetSessionCheck(true);
        ASSERT_TRUE(next->Start(port)) << "port " << port;
        ASSERT_TRUE(next->PlayScenario(after, options, &error)) << error;
        restarted = std::move(next);
        server = restarted.get();
        ASSERT_TRUE(PumpUntil([&] {
            return LinesHolding(stay, "还在") == static_cast<size_t>(outage);
        })) << "outage "
            << outage;
        ASSERT_TRUE(PumpPastAnEmptyReply(*server)) << "outage " << outage;
        ASSERT_TRUE(PumpUntil([&] { return !gone->CurChat; })) << "outage " << outage;

        EXPECT_EQ(gone->CurChat, nullptr) << "outage " << outage;
        EXPECT_EQ(LinesHolding(gone, "与访客 客户甲 的对话结束于"), 1u) << "outage " << outage;
        EXPECT_EQ(gone->GetState(), 16);
        EXPECT_EQ(stay->CurChat, stayChat) << "outage " << outage;
        EXPECT_EQ(LinesHolding(stay, "的对话结束于"), 0u) << "outage " << outage;
        EXPECT_EQ(LinesHolding(stay, "的对话开始于"), 1u) << "outage " << outage;
        EXPECT_EQ(stay->GetState(), 2);
    }
    EXPECT_GE(server->CountCmd(301), 1u) << "the last server was logged in to again";
}

// The server stops during four chats with the console's operator and starts again; what
// it holds for the console then comes in one poll reply or over several, split by an empty
// reply or not, or only after it has answered the first polls empty (a server that
// restores its state lazily), among other messages, or not at all while the visitors write
// and a new chat starts, or in replies that never stop coming. Every chat the restarted
// server reported again or whose visitor wrote goes on in the same chat, without an end
// line, a second start line or a second welcome, its visitor online again; only the chats
// of the visitors it forgot end, once it has shown its state. A new chat gets its one
// welcome.
TEST_F(ScenarioSessionFast, ChatsTheRestartedServerStillCarriesGoOnHoweverItsStateArrives) {
    const int port = sim.Port();
    // Time stamps near the server's clock, later than what the console had: the console
    // takes none far ahead of the ones before.
    const int64_t base = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    int64_t tm = base;
    auto listed = [&](const std::string& v) {
        return Sim::SimChatServer::Element(802, ++tm,
                                           {{"vid", v},
                                            {"vtp", "3"},
                                            {"vna", "客户" + v},
                                            {"oid", kMe},
                                            {"stm", "1700000000000"},
                                            {"mid", "rec-" + v}});
    };
    auto writes = [&](const std::string& v) {
        return Sim::SimChatServer::Element(813, ++tm, {{"fid", v}}, "又来了");
    };
    struct Row {
        const char* name;
        size_t cap;  // messages per poll reply; 0: all
        // What the restarted server holds at the relogin, and what it holds only after it
        // has answered the first polls of the new session empty (by the ids s1, s2, g1, g2,
        // new; 'l' a chat listed, 'w' a visitor's line, 'e' an empty reply between them).
        std::vector<std::pair<char, std::string>> messages, late;
        std::string traffic;  // a script the restarted server plays
        std::vector<std::string> goOn, gone;
        bool newChat = false;
    };
    // The empty replies a server that restores its state lazily gives before the rest.
    constexpr size_t kEmptyBeforeLate = 3;
    const std::vector<Row> rows = {
        {"the whole list in one reply",
         0,
         {{'l', "s1"}, {'l', "s2"}, {'l', "g2"}},
         {},
         "",
         {"s1", "s2", "g2"},
         {"g1"}},
        {"a list over two replies of a server that caps them at two",
         2,
         {{'l', "s1"}, {'l', "s2"}, {'l', "g2"}},
         {},
         "",
         {"s1", "s2", "g2"},
         {"g1"}},
        {"a list split by an empty reply",
         0,
         {{'l', "s1"}, {'e', ""}, {'l', "s2"}, {'l', "g2"}},
         {},
         "",
         {"s1", "s2", "g2"},
         {"g1"}},
        {"a late list: the first polls answered empty, the list after them",
         0,
         {},
         {{'l', "s1"}, {'l', "s2"}, {'l', "g2"}},
         "",
         {"s1", "s2", "g2"},
         {"g1"}},
        {"a late list among other messages",
         0,
         {{'w', "s1"}},
         {{'w', "g2"}, {'l', "s2"}, {'l', "new"}},
         "",
         {"s1", "s2", "g2"},
         {"g1"},
         true},
        {"no list: the visitors write, then a new chat starts",
         0,
         {{'w', "s1"}, {'w', "s2"}, {'l', "new"}},
         {},
         "",
         {"s1", "s2"},
         {"g1", "g2"},
         true},
        {"constant traffic: the visitors write on and on",
         0,
         {},
         {},
         "every 1s from 0 times 600 send 813 fid=$s1 text=\"一直在\"\n"
         "every 1s from 500 times 600 send 813 fid=$s2 text=\"也在\"\n",
         {"s1", "s2"},
         {"g1", "g2"}},
    };

    std::vector<std::string> welcomes;
    binding.Bind(agent->Events().VisitorChattingWithMe,
                 [&](Visitor* v) { welcomes.push_back(v->ID); });
    Sim::ScenarioOptions options;
    options.timeScale = 10;
    std::string error;
    std::unique_ptr<Sim::SimChatServer> restarted;
    Sim::SimChatServer* server = &sim;
    bool active = false;
    for (size_t n = 0; n < rows.size(); ++n) {
        const Row& row = rows[n];
        SCOPED_TRACE(row.name);
        auto id = [n](const std::string& v) { return "r" + std::to_string(n) + v; };
        // A server (the first one, or one that takes the console's session as it comes)
        // at which the console's operator chats with four visitors of this row.
        if (n > 0) {
            server->StopScenario();
            server->Stop();
            auto next = std::make_unique<Sim::SimChatServer>();
            next->SetPollHoldMs(300);
            next->SetAckByLastMsgTime(true);
            ASSERT_TRUE(next->Start(port)) << "port " << port;
            restarted = std::move(next);
            server = restarted.get();
        }
        std::string script;
        for (const char* v : {"s1", "s2", "g1", "g2"})
            script += "def " + id(v) + " vid=" + id(v) + " vna=\"客户" + id(v) +
                      "\" vtp=3 ckid=ck-" + id(v) + " tms=1\n";
        for (const char* v : {"s1", "s2", "g1", "g2"})
            script +=
                "at 100 send 802 @" + id(v) + " oid=$me stm=1700000000000 mid=rec-" + id(v) + "\n";
        for (const char* v : {"s1", "s2", "g1", "g2"})
            script += "at 300 send 813 fid=" + id(v) + " text=\"你好\"\n";
        ASSERT_TRUE(server->PlayScenario(script, options, &error)) << error;
        if (!active) agent->ActivateAgents();
        active = true;
        std::map<std::string, Visitor*> visitors;
        ASSERT_TRUE(PumpUntil([&] {
            for (const char* v : {"s1", "s2", "g1", "g2"}) {
                visitors[v] = agent->FindVisitor(id(v));
                if (!visitors[v] || VisitorLines(visitors[v]->CurChat) != 1) return false;
            }
            return true;
        }));
        std::map<std::string, ChattingActivity*> chats;
        for (const auto& [v, visitor] : visitors) chats[v] = visitor->CurChat;

        // The server stops and starts again without the console's session.
        ASSERT_TRUE(PumpUntil([&] { return server->QueuedMessageCount() == 0; }));
        server->StopScenario();
        server->Stop();
        ASSERT_TRUE(PumpUntil([&] {
            for (const auto& [v, visitor] : visitors)
                if (visitor->GetState() != 16) return false;
            return true;
        }));
        auto next = std::make_unique<Sim::SimChatServer>();
        next->SetPollHoldMs(300);
        next->SetAckByLastMsgTime(true);
        next->SetSessionCheck(true);
        next->SetMaxMessagesPerReply(row.cap);
        ASSERT_TRUE(next->Start(port)) << "port " << port;
        auto queue = [&](Sim::SimChatServer& to,
                         const std::vector<std::pair<char, std::string>>& items) {
            std::vector<std::string> part;
            for (const auto& [kind, v] : items) {
                if (kind != 'e') {
                    part.push_back(kind == 'l' ? listed(id(v)) : writes(id(v)));
                    continue;
                }
                to.QueueMessages(std::move(part));
                part.clear();
                to.QueueEmptyReply();
            }
            to.QueueMessages(std::move(part));
        };
        // What the server holds for the console once it is back, there before the relogin.
        // A server that restores its state lazily answers the first polls after what it
        // held empty and has the rest only then: the server paces those replies, not this
        // thread, so the rest comes within the console's settling time however slow the
        // machine is.
        std::vector<std::pair<char, std::string>> held = row.messages;
        if (!row.late.empty()) {
            held.insert(held.end(), kEmptyBeforeLate, {'e', ""});
            held.insert(held.end(), row.late.begin(), row.late.end());
        }
        queue(*next, held);
        if (!row.traffic.empty()) {
            std::string traffic = row.traffic;
            for (const char* v : {"s1", "s2"})
                for (size_t at; (at = traffic.find(std::string("$") + v)) != std::string::npos;)
                    traffic.replace(at, 3, id(v));
            ASSERT_TRUE(next->PlayScenario(traffic, options, &error)) << error;
        }
        restarted = std::move(next);
        server = restarted.get();
        welcomes.clear();
        if (row.traffic.empty()) {
            ASSERT_TRUE(PumpUntil([&] { return server->QueuedMessageCount() == 0; }));
        }
        ASSERT_TRUE(PumpUntil([&] {
            for (const std::string& v : row.gone)
                if (visitors[v]->CurChat) return false;
            return true;
        })) << "the forgotten chats end once the server has shown its state";
        if (row.traffic.empty()) {
            ASSERT_TRUE(PumpPastAnEmptyReply(*server));
        }

        for (const std::string& v : row.goOn) {
            SCOPED_TRACE(v);
            EXPECT_EQ(visitors[v]->CurChat, chats[v]);
            EXPECT_EQ(LinesHolding(visitors[v], "的对话结束于"), 0u);
            EXPECT_EQ(LinesHolding(visitors[v], "的对话开始于"), 1u);
            EXPECT_EQ(visitors[v]->GetState(), 2) << "online again";
        }
        for (const std::string& v : row.gone) {
            SCOPED_TRACE(v);
            EXPECT_EQ(LinesHolding(visitors[v], "的对话结束于"), 1u);
            EXPECT_EQ(LinesHolding(visitors[v], "的对话开始于"), 1u);
            EXPECT_EQ(visitors[v]->GetState(), 16);
        }
        EXPECT_EQ(welcomes,
                  row.newChat ? std::vector<std::string>{id("new")} : std::vector<std::string>{})
            << "one welcome for a new chat, none for a chat that goes on";
        if (row.newChat) {
            const Visitor* fresh = agent->FindVisitor(id("new"));
            ASSERT_NE(fresh, nullptr);
            EXPECT_EQ(LinesHolding(fresh, "的对话开始于"), 1u)
                << "a new chat after the relogin starts as ever";
        }
    }
}

// A poll the server holds past the console's limit for a whole poll (on the tenfold clock,
// 10 s) is answered with a step of 12,000 visitors, more than the console's HTTP client reads
// at one go (1.8 MB): the console refuses the late reply once its first part came, and the
// step reaches the session with a later poll.
TEST_F(ScenarioSessionFast, AStepAnsweredToAPollHeldPastTheConsolesLimitReachesTheSession) {
    constexpr int kHeldMs = 11000;
    sim.AddFault({Sim::Fault::Stall, 303, 1, kHeldMs});
    agent->ActivateAgents();
    ASSERT_TRUE(PumpUntil([&] { return sim.CountCmd(303) >= 1; }));
    const int64_t heldUntil = sim.RequestsFor(303).at(0).receivedMs + kHeldMs;

    int64_t tm = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    std::vector<std::string> step;
    for (int i = 1; i <= 12000; ++i) {
        const std::string v = "n" + std::to_string(i);
        step.push_back(Sim::SimChatServer::Element(803, ++tm,
                                                   {{"vid", v},
                                                    {"vna", "访客" + v},
                                                    {"vtp", "3"},
                                                    {"ip", "10.0.0.1"},
                                                    {"cou", "中国"},
                                                    {"lan", "zh-cn"},
                                                    {"ckid", "ck-" + v},
                                                    {"tms", "1"},
                                                    {"etm", std::to_string(tm)}}));
    }
    sim.QueueMessages(std::move(step));
    while (Platform::SteadyMs() < heldUntil) target->PumpFor(20);
    EXPECT_TRUE(PumpUntil([&] { return agent->FindVisitor("n1") != nullptr; },
                          Kestrum::Test::WaitLimit(std::chrono::seconds(8))))
        << Traffic(sim);
}

// The script the console's memory is measured over (tests/sim/console_memory.scenario),
// played fast: the session ends up holding as many visitors as it takes (171; the one after
// them is turned away), 30 of them chatting with the own operator with 200 visitor lines
// each, every line in its own chat.
TEST_F(ScenarioSessionFast, TheMemoryScenarioFillsTheSessionWithFiveThousandVisitorsAndThirtyLongChats) {
    std::ifstream in(std::string(VELQUIN_SIM_SCENARIOS) + "/console_memory.scenario",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    Sim::ScenarioOptions options;
    options.timeScale = 10;
    std::string error;
    ASSERT_TRUE(sim.PlayScenario(text.str(), options, &error)) << error;
    agent->ActivateAgents();

    auto chatId = [](int i) { return "chat" + std::to_string(i); };
    // The chats short of their lines: "chat7 199" for each, "none" for one not there.
    auto shortChats = [&] {
        std::string text;
        for (int i = 1; i <= 30; ++i) {
            const Visitor* v = agent->FindVisitor(chatId(i));
            if (v && VisitorLines(v->CurChat) >= 200) continue;
            text += " " + chatId(i) + " " + (v ? std::to_string(VisitorLines(v->CurChat)) : "none");
        }
        return text;
    };
    auto filled = [&] { return shortChats().empty(); };
    ASSERT_TRUE(PumpUntil(filled)) << Traffic(sim) << "; chats short of 200 lines:" << shortChats();
    // The colleagues' chat lists come after the chats: the last of them completes the fill.
    ASSERT_TRUE(PumpUntil([&] { return agent->FindVisitor("o97-50") != nullptr; })) << Traffic(sim);
    ASSERT_TRUE(PumpUntil([&] { return sim.QueuedMessageCount() == 0; })) << Traffic(sim);
    target->PumpFor(200);

    // 30 chats, 120 browsing visitors and 4,850 in colleagues' chat lists (never turned away).
    EXPECT_EQ(agent->Visitors.size(), 5000u);
    EXPECT_NE(agent->FindVisitor("b120"), nullptr);
    EXPECT_NE(agent->FindVisitor("o1-01"), nullptr);
    EXPECT_NE(agent->FindVisitor("o97-50"), nullptr);
    for (int i = 1; i <= 30; ++i) {
        SCOPED_TRACE(chatId(i));
        const Visitor* v = agent->FindVisitor(chatId(i));
        EXPECT_EQ(v->GetState(), 2);
        EXPECT_EQ(v->CurChat->GetOp(), me);
        EXPECT_EQ(VisitorLines(v->CurChat), 200u);
    }
    size_t myChats = 0;
    for (const auto& [id, v] : agent->Visitors) myChats += v->CurChat && v->CurChat->GetOp() == me;
    EXPECT_EQ(myChats, 30u);
}

}  // namespace
