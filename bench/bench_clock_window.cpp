// The one-second clock as the window runs it, offscreen: the step over the session model
// and its painting into the visitor list (cells, blink toggles), beside the step alone in
// the same run (ratio "x/baseline"), at 170 visitors (30 chatting with me) and at 5,000.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>

#include "BenchQtEnvironment.h"
#include "BenchRatio.h"
#include "config/AutoResponseConfigurator.h"
#include "config/ConfigModule.h"
#include "platform/ProgramFolder.h"
#include "session/BusinessAgent.h"
#include "session/ClockStep.h"
#include "ui/main/shell/ClockPaint.h"
#include "ui/main/visitors/VisitorListPanel.h"

using namespace Kestrum::Velquin;

namespace {

const std::string& Environment() {
    return Bench::OffscreenEnvironment();
}

// `count` visitors: about one in six chatting with me, one in eight asking for a chat, the
// rest browsing; every row drawn once.
struct Scene {
    explicit Scene(int count)
        : agent((Environment(), std::make_unique<BusinessAgent>())),
          replies(Kestrum::Platform::IniFile(Environment() + "Replies.ini")),
          step(*agent, replies) {
        for (int i = 0; i < count; ++i) {
            Visitor* v = agent->AddVisitor("V" + std::to_string(100000 + i));
            v->SetCardName("访客" + std::to_string(i));
            int state = 3;
            if (i % 17 < 3) {
                state = 2;
                auto chat =
                    std::make_unique<ChattingActivity>(1'700'000'000'000, v, nullptr, false, true);
                chat->MsgTime = chat->StartTime;
                v->CurChat = agent->AddActivity(std::move(chat));
                v->UnansweredSince = i % 2 ? 4 : -1;
                v->UnansweredSince2 = v->UnansweredSince;
                v->UnansweredLine = true;
            } else if (i % 8 == 3) {
                state = 1;
            }
            agent->SetVisitorState(v, state);
        }
        panel = std::make_unique<VisitorListPanel>(*agent);
        panel->OnBatchUpdateGridDataImpl();
        input = ClockInputFor(*panel);
    }
    std::unique_ptr<BusinessAgent> agent;
    AutoResponseConfigurator replies;
    ClockStep step;
    std::unique_ptr<VisitorListPanel> panel;
    ClockTickInput input;
};

void BM_ClockWindowPass(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    Kestrum::Bench::Ratio(
        state,
        [&] {
            ClockRepaint repaint = scene.step.Tick(scene.input);
            benchmark::DoNotOptimize(repaint);
        },
        [&] {
            const ClockRepaint repaint = scene.step.Tick(scene.input);
            PaintClockRepaint(*scene.panel, *scene.agent, repaint);
        });
}
BENCHMARK(BM_ClockWindowPass)->Arg(170)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
