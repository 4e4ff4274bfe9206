// The operator's chat lines on their way out, and the chatting-visitor queries.
//
// BM_LinesOverTheirLogLines: 1,000 chat lines, each sent (ActionSendMsg) through a channel
// that only keeps the command and answered with 1, against writing the three log lines
// each line writes, alone; the log goes to /dev/null. Counters: the ratio and the time of
// one line. BM_ChattingQueries: the count and the first chatting visitor at 5,000 visitors
// against 170, 30 of them chatting in both; counter: the ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/AgentChannel.h"
#include "platform/ProgramFolder.h"
#include "protocol/up/LMUpResponse.h"
#include "session/BusinessAgent.h"
#include "util/Loger.h"

namespace {

using namespace Kestrum::Velquin;

void RouteLogToNull() {
    static const bool done = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::create_symlink("/dev/null", tmpl + "/log.log");
        Kestrum::Platform::SetProgramFolder(tmpl + "/");
        return true;
    }();
    (void)done;
}

// A channel without threads: keeps the last command posted.
class KeepingChannel : public AgentChannel {
public:
    bool PostCommand(std::unique_ptr<LMUpMessage> command) override {
        last = std::move(command);
        return true;
    }
    std::string GetBaseUrl() const override { return "http://chat.example.com/velquin"; }
    void SetBaseUrl(std::string) override {}
    std::string GetSessionId() const override { return "S"; }
    void SetSessionId(std::string) override {}
    void Activate() override {}
    void Deactivate() override {}
    void Stop() override {}
    void SetPollRate(float) override {}

    std::unique_ptr<LMUpMessage> last;
};

constexpr int kLines = 1000;

const std::string& LineText(int i) {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (int k = 0; k < kLines; ++k)
            t.push_back("<span style='font-size:11pt;color:#000000'>您好，订单 " +
                        std::to_string(100000 + k) + " 已经发货，请注意查收。</span>");
        return t;
    }();
    return texts[static_cast<size_t>(i)];
}

void BM_LinesOverTheirLogLines(benchmark::State& state) {
    RouteLogToNull();
    BusinessAgent agent;
    auto* channel =
        static_cast<KeepingChannel*>(agent.AddChannel(std::make_unique<KeepingChannel>()));
    const std::string server = channel->GetBaseUrl();
    agent.SetController(server, channel);
    agent.SetMainController(channel);
    Visitor* visitor = agent.AddVisitor("V20240101100042");
    visitor->ServerUrl = server;
    visitor->CurChat =
        agent.AddActivity(std::make_unique<ChattingActivity>(0, visitor, nullptr, false, true));
    const std::string id = visitor->ID;

    using Clock = std::chrono::steady_clock;
    const auto logBlock = [&] {
        const auto t0 = Clock::now();
        for (int i = 0; i < kLines; ++i) {
            const std::string& text = LineText(i);
            Log().Log(1000, "ActionSendMsg add to SendMsgList", "visitor" + id + text);
            Log().Log(1000, "SendMSG MSG CMD:304", "visitor" + id + ",MsgContent:" + text);
            Log().Log(1000, "InternalSendAllMsg PostMessage to SendingAgent",
                      "visitor" + id + text);
        }
        return Clock::now() - t0;
    };
    const auto sendBlock = [&] {
        const auto t0 = Clock::now();
        for (int i = 0; i < kLines; ++i) {
            agent.ActionSendMsg(visitor, LineText(i), false, false, "");
            agent.LMUpResponseHander(std::make_unique<LMUpResponse>(std::move(channel->last), 1));
        }
        const auto spent = Clock::now() - t0;
        if (visitor->CurChat->Items.size() != kLines) std::abort();
        visitor->CurChat->Items.clear();
        return spent;
    };
    logBlock();
    sendBlock();
    Clock::duration logs{}, sends{};
    bool logFirst = true;
    for (auto _ : state) {
        if (logFirst) {
            logs += logBlock();
            sends += sendBlock();
        } else {
            sends += sendBlock();
            logs += logBlock();
        }
        logFirst = !logFirst;
    }
    const double logSeconds = std::chrono::duration<double>(logs).count();
    const double sendSeconds = std::chrono::duration<double>(sends).count();
    const double lines = static_cast<double>(state.iterations()) * kLines;
    state.counters["lines/logs"] = sendSeconds / logSeconds;
    state.counters["line_us"] = sendSeconds / lines * 1e6;
    state.counters["logs_us"] = logSeconds / lines * 1e6;
}
BENCHMARK(BM_LinesOverTheirLogLines);

// A session with `visitors` visitors, `chatting` of them chatting with me.
std::unique_ptr<BusinessAgent> Crowd(int visitors, int chatting) {
    auto agent = std::make_unique<BusinessAgent>();
    for (int i = 0; i < visitors; ++i) {
        Visitor* v = agent->AddVisitor("V20240101" + std::to_string(100000 + i));
        // Spread over the keys: every n-th visitor chats.
        const bool chats = i % (visitors / chatting) == 0 && i / (visitors / chatting) < chatting;
        agent->SetVisitorState(v, chats ? 2 : 0);
        v->UnansweredSince = (i * 7919) % 600;
    }
    agent->GridUpdateCache.Clear();
    return agent;
}

void BM_ChattingQueries(benchmark::State& state) {
    RouteLogToNull();
    auto large = Crowd(5000, 30);
    auto small = Crowd(170, 30);
    if (large->GetChattingVisitorCount() != 30 || small->GetChattingVisitorCount() != 30)
        std::abort();
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 200;
    const auto block = [&](BusinessAgent& agent) {
        const auto t0 = Clock::now();
        for (int r = 0; r < kRounds; ++r) {
            benchmark::DoNotOptimize(agent.GetChattingVisitorCount());
            benchmark::DoNotOptimize(agent.GetChattingVisitorAt(1));
        }
        return Clock::now() - t0;
    };
    Clock::duration largeTime{}, smallTime{};
    for (auto _ : state) {
        largeTime += block(*large);
        smallTime += block(*small);
    }
    state.counters["5000/170"] = std::chrono::duration<double>(largeTime).count() /
                                 std::chrono::duration<double>(smallTime).count();
    state.counters["query_us"] = std::chrono::duration<double>(largeTime).count() /
                                 (static_cast<double>(state.iterations()) * kRounds) * 1e6;
}
BENCHMARK(BM_ChattingQueries);

}  // namespace
