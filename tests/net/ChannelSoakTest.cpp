// A bounded soak of one channel: messages and commands flow for a while against a server
// that injects random faults (delays, stalls, dropped connections, error statuses,
// garbage and words where numbers are due); afterwards every command has exactly one
// result, every message reached the window exactly once and in order, and no thread of
// the channel is left.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "ChannelTestSupport.h"
#include "NetFixture.h"
#include "config/ConfigModule.h"
#include "config/ServerConfig.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/SRAgentController.h"
#include "net/SendMsgRetryThread.h"
#include "net/SendingLiveMessageAgent.h"
#include "platform/Tick.h"
#include "protocol/up/ConnectivityTest.h"
#include "protocol/up/GetRandomID.h"
#include "protocol/up/PickVisitor.h"
#include "protocol/up/Push.h"
#include "protocol/up/PushFile.h"
#include "protocol/up/SendMsg.h"
#include "protocol/up/SendMsgToOperator.h"
#include "protocol/up/SendSmsMsg.h"
#include "protocol/up/TransferChat.h"
#include "protocol/up/UploadFAQ.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Sim::Fault;

namespace {

// The IDs of the process's threads.
std::set<long> ThreadIdsNow() {
    std::set<long> ids;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.') ids.insert(std::strtol(e->d_name, nullptr, 10));
        ::closedir(dir);
    }
    return ids;
}

// The IDs of the process's threads once they have stopped changing for 50 ms (a thread that
// has just been joined or is ending takes a moment to leave the list).
std::set<long> SettledThreadIds() {
    std::set<long> last = ThreadIdsNow();
    for (int i = 0; i < 40 * Kestrum::Test::kWaitScale; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::set<long> now = ThreadIdsNow();
        if (now == last) return now;
        last = std::move(now);
    }
    return last;
}

class ChannelSoakTest : public Kestrum::Test::NetFixture {};

TEST_F(ChannelSoakTest, FaultsNeitherLoseNorRepeatMessagesOrResults) {
    constexpr int64_t kLoadMs = 15000;
    constexpr int kMessagesPerTick = 3;

    sim_.SetPollHoldMs(200);
    sim_.SetAckByLastMsgTime(true);
    AppConfig::ServerConfig::Instance().SetCurrentUrl(sim_.BaseUrl());
    Sim::RandomFaults faults;
    faults.probability = 0.12;
    faults.kinds = {Fault::Delay,     Fault::Stall,   Fault::Reset,
                    Fault::Status500, Fault::Garbage, Fault::NotNumeric};
    faults.cmds = {303, 304, 305, 306, 308, 311, 316, 325, 327, 331, 406, 3001};
    faults.delayMs = 2000;  // a stall outlasts every (scaled) read time-out
    faults.seed = 20261212;
    sim_.SetRandomFaults(faults);
    // Half-way the server forgets every session (as a restart does): the channel has to log
    // in again while messages and commands go on.
    sim_.SetSessionCheck(true);
    sim_.AddSession("SID-1");

    // The server makes its worker pool on its serving thread after Start has returned;
    // threads counted before every worker is up would not hold the workers that come later.
    ASSERT_TRUE(sim_.WaitForWorkers(Kestrum::Test::WaitLimitMs(10000)));
    const std::set<long> threadsBefore = SettledThreadIds();
    std::map<std::string, int> posted;  // tag → times posted (always 1)
    std::map<int, int> untagged;        // code → count, for commands without a tag
    int64_t messages = 0;
    {
        // Read time-outs at 1/50 of theirs; waits and pauses sat out at 2 %.
        Kestrum::Test::ChannelRig rig(50, 0.02);
        auto channel = rig.MakeController(sim_.BaseUrl());
        channel->Activate();

        std::mt19937 random(7);
        int serial = 0;
        int64_t tm = 1000000;
        const int64_t start = Platform::SteadyMs();
        const int64_t end = start + kLoadMs;
        bool restarted = false;
        while (Platform::SteadyMs() < end) {
            if (!restarted && Platform::SteadyMs() > start + kLoadMs / 2) {
                sim_.ExpireSessions();
                restarted = true;
            }
            // Time stamps rise strictly from element to element, as the server's do.
            for (int i = 0; i < kMessagesPerTick; ++i, ++messages)
                sim_.QueueMessage("<m tp=\"813\" tm=\"" + std::to_string(++tm) + "\" fid=\"v" +
                                  std::to_string(messages) + "\"/>");
            if (messages % 10 == 0)
                sim_.QueueMessage("<m tp=\"999\" tm=\"" + std::to_string(++tm) + "\"/>");
            const std::string tag = "c" + std::to_string(++serial);
            std::unique_ptr<LMUpMessage> command;
            switch (random() % 11) {
                case 0:
                    command = std::make_unique<SendMsg>("v1", tag, "op");
                    break;
                case 1:
                    command = std::make_unique<Push>("v1", tag);
                    break;
                case 2:
                    command = std::make_unique<SendSmsMsg>("138", tag, 1);
                    break;
                case 3:
                    command = std::make_unique<UploadFAQ>(tag);
                    break;
                case 4:
                    command = std::make_unique<TransferChat>("v1", "o2", tag);
                    break;
                case 5:
                    command = std::make_unique<PickVisitor>(tag);
                    break;
                case 6:
                    command = std::make_unique<SendMsgToOperator>("o2", tag);
                    break;
                case 7: {
                    folder_->Write(tag + ".txt", "file " + tag);
                    auto push =
                        std::make_unique<PushFile>("v1", 2, folder_->File(tag + ".txt"), 0, 0);
                    push->SetServerUrl(sim_.BaseUrl());
                    command = std::move(push);
                    break;
                }
                case 8:
                    command = std::make_unique<GetRandomID>();
                    break;
                case 9:
                    command = std::make_unique<ConnectivityTest>();
                    break;
                default:
                    command = std::make_unique<SendMsg>("v2", tag, "op");
                    break;
            }
            if (command->GetCode() == 325 || command->GetCode() == 327)
                ++untagged[command->GetCode()];
            else
                ++posted[tag];
            channel->PostCommand(std::move(command));
            rig.window.PumpFor(40);
        }

        // The server heals; everything in flight comes through.
        sim_.ClearRandomFaults();
        sim_.ReleaseStalls();
        const size_t commands = posted.size() + untagged[325] + untagged[327];
        auto delivered = [&] {
            size_t n = 0;
            for (auto& d : rig.window.Downs()) n += d.tp == 813;
            return n;
        };
        EXPECT_TRUE(rig.window.PumpUntil(
            [&] {
                return rig.window.ResultCount() >= commands &&
                       delivered() >= static_cast<size_t>(messages) &&
                       channel->GetReloginCount() == 0;
            },
            30000));

        // A stop asks every thread to end; each ends once what it has in hand is done.
        channel->Stop();
        EXPECT_TRUE(rig.window.PumpUntil([&] {
            return !channel->GetSendingAgent()->IsRunning() &&
                   !channel->GetReceivingAgent()->IsRunning() &&
                   !channel->GetRetryThread(SendMsgRetryThread::Id::A)->IsRunning() &&
                   !channel->GetRetryThread(SendMsgRetryThread::Id::B)->IsRunning() &&
                   !channel->GetRetryThread(SendMsgRetryThread::Id::C)->IsRunning();
        }));
        EXPECT_FALSE(channel->GetSendingAgent()->IsRunning());
        EXPECT_FALSE(channel->GetReceivingAgent()->IsRunning());
        for (auto id :
             {SendMsgRetryThread::Id::A, SendMsgRetryThread::Id::B, SendMsgRetryThread::Id::C})
            EXPECT_FALSE(channel->GetRetryThread(id)->IsRunning());
        channel.reset();
        rig.window.PumpFor(50);

        // Every command exactly once.
        std::map<std::string, int> answered;
        std::map<int, int> answeredUntagged;
        for (auto& r : rig.window.Results()) {
            if (r.code == 325 || r.code == 327)
                ++answeredUntagged[r.code];
            else
                ++answered[r.detail.empty() ? "?" + std::to_string(r.code) : r.detail];
        }
        for (auto& [file, n] : answered)
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0) {
                answered[file.substr(0, file.size() - 4)] += n;
                n = 0;
            }
        std::erase_if(answered, [](const auto& kv) { return kv.second == 0; });
        EXPECT_EQ(answered, posted);
        EXPECT_EQ(answeredUntagged[325], untagged[325]);
        EXPECT_EQ(answeredUntagged[327], untagged[327]);

        // Every message exactly once, in order; the unknown code never.
        std::vector<std::string> fids;
        for (auto& d : rig.window.Downs()) {
            EXPECT_EQ(d.tp, 813);
            fids.push_back(d.detail);
        }
        ASSERT_EQ(fids.size(), static_cast<size_t>(messages));
        for (int64_t i = 0; i < messages; ++i) ASSERT_EQ(fids[i], "v" + std::to_string(i)) << i;

        // The faults did happen, and the channel went through at least some of them.
        size_t failedTries = rig.events->Count("try ") - 0;
        for (auto& e : rig.events->Matching("try ")) failedTries -= e.back() == '1';
        EXPECT_GT(failedTries, 10u);
        EXPECT_GE(sim_.CountCmd(301), 1u) << "the channel logged in again";
        std::cerr << "soak: " << messages << " messages, " << commands << " commands, "
                  << failedTries << " failed tries, " << sim_.CountCmd(301) << " relogins\n";
    }
    // Every thread that came up while the channel ran has ended. Compared by thread ID, so a
    // thread that was there before and ends meanwhile cannot hide one that is left.
    const std::set<long> threadsAfter = SettledThreadIds();
    std::vector<long> left;
    std::set_difference(threadsAfter.begin(), threadsAfter.end(), threadsBefore.begin(),
                        threadsBefore.end(), std::back_inserter(left));
    EXPECT_EQ(left.size(), 0u) << "no thread of the channel is left (" << threadsBefore.size()
                               << " threads before, " << threadsAfter.size() << " after)";
}

}  // namespace
