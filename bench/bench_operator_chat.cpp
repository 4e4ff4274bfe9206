// Rendering the operator-chat log: the whole page body of 5,000 lines, against a plain
// concatenation of the same texts as the baseline (the ratio shows the renderer's cost).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "session/Activity.h"
#include "session/Operator.h"
#include "session/OperatorChatRenderer.h"

namespace {

using Kestrum::Velquin::Operator;
using Kestrum::Velquin::OperatorChattingActivity;

struct Log {
    std::vector<std::shared_ptr<Operator>> operators;
    OperatorChattingActivity activity;
};

// 5,000 items: own lines and others' (to one and to all), ready-made lines and notices.
Log& FiveThousand() {
    static Log* log = [] {
        auto* made = new Log;  // lives for the program
        Log& l = *made;
        for (int i = 0; i < 20; ++i) {
            auto op = std::make_shared<Operator>("op" + std::to_string(i));
            op->Name = "客服" + std::to_string(i) + " <小组>";
            l.operators.push_back(op);
        }
        for (int i = 0; i < 5000; ++i) {
            OperatorChattingActivity::OperatorChattingItem item;
            item.Time = 1'700'000'000'000 + i * 1000LL;
            item.Kind = i % 50 == 0 ? 2 : (i % 25 == 0 ? 1 : 0);
            item.From = l.operators[i % 20];
            if (i % 3) item.To = l.operators[(i + 1) % 20];
            item.Text = i % 2
                            ? "<span style='font-size:9pt'>您好，请看 <a href='http://example.com/"
                              "p?a=1'>链接</a> &amp; 订单</span>"
                            : "<span>ok, thanks!</span>";
            l.activity.Items.push_back(std::move(item));
        }
        return made;
    }();
    return *log;
}

void BM_ConcatBaseline(benchmark::State& state) {
    Log& log = FiveThousand();
    for (auto _ : state) {
        std::string out;
        for (const auto& item : log.activity.Items) {
            out += item.Text;
            out += "<br>";
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ConcatBaseline)->Unit(benchmark::kMillisecond);

void BM_RenderFiveThousand(benchmark::State& state) {
    Log& log = FiveThousand();
    for (auto _ : state) {
        std::string out =
            Kestrum::Velquin::OperatorChatRenderer::Render(log.activity, log.operators[0].get());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RenderFiveThousand)->Unit(benchmark::kMillisecond);

// The page's way: the texts sanitized once, the log rendered whole on each change.
void BM_RenderFiveThousandCached(benchmark::State& state) {
    Log& log = FiveThousand();
    Kestrum::Velquin::OperatorChatRenderer renderer;
    benchmark::DoNotOptimize(renderer.RenderCached(log.activity, log.operators[0].get()));
    for (auto _ : state) {
        std::string out = renderer.RenderCached(log.activity, log.operators[0].get());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RenderFiveThousandCached)->Unit(benchmark::kMillisecond);

}  // namespace
