// The one-second step over the session model with 170 visitors (30 chatting with me,
// 20 asking for a chat) and with 5,000, against a baseline measured in the same run: one
// plain walk of the same visitor map that moves one counter per visitor and looks its
// grid row up, the least any per-second pass must do. The ratio shows what the step adds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>

#include "BenchRatio.h"
#include "config/AutoResponseConfigurator.h"
#include "session/BusinessAgent.h"
#include "session/ClockStep.h"

namespace {

using namespace Kestrum::Velquin;

struct ClockFixture {
    explicit ClockFixture(int visitors)
        : iniPath((std::filesystem::temp_directory_path() /
                   ("velquin-bench-clock-" + std::to_string(visitors) + ".ini"))
                      .string()),
          replies(Kestrum::Platform::IniFile(iniPath)),
          step(agent, replies) {
        replies.AutoMessage = true;
        replies.AutoResponseCount = 0;  // counters move, nothing is sent
        for (int i = 0; i < visitors; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "v%06d", i);
            Visitor* v = agent.AddVisitor(id);
            const int kind = i % 17;
            int32_t state = 3;
            if (kind < 3) {
                state = 2;  // about 30 of 170 chat with me
                auto chat =
                    std::make_unique<ChattingActivity>(1'700'000'000'000, v, nullptr, false, true);
                chat->MsgTime = chat->StartTime;
                v->CurChat = agent.AddActivity(std::move(chat));
                v->UnansweredSince = 5;
                v->UnansweredSince2 = 5;
            } else if (kind == 3 || kind == 4) {
                state = 1;
            }
            agent.SetVisitorState(v, state);
            if (i % 10 != 0) rows.insert(id);  // every tenth filtered out of the model
        }
        agent.GridUpdateCache.Clear();
        input.hasRow = [this](const Visitor& v) { return rows.count(v.ID) != 0; };
    }
    ~ClockFixture() { std::filesystem::remove(iniPath); }

    std::string iniPath;
    BusinessAgent agent;
    AutoResponseConfigurator replies;
    ClockStep step;
    std::unordered_set<std::string> rows;
    ClockTickInput input;
};

void BM_ClockStep(benchmark::State& state) {
    ClockFixture f(static_cast<int>(state.range(0)));
    int64_t sink = 0;
    Kestrum::Bench::Ratio(
        state,
        [&] {
            for (const auto& [id, visitor] : f.agent.Visitors) {
                if (f.input.hasRow(*visitor)) ++visitor->RequestWaitSeconds;
                sink += visitor->GetState();
            }
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            ClockRepaint repaint = f.step.Tick(f.input);
            benchmark::DoNotOptimize(repaint);
        });
}
BENCHMARK(BM_ClockStep)->Arg(170)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
