// The chat tab bar with 30 chats open, offscreen (a change of one tab's text or icon lays
// out the whole bar; the changes of one pass or message are laid out together, once):
// - a name message (a trusted name or card) for a chatting visitor in the background that
//   keeps its name, and one that renames it, against the same message with no tab open
//   (goal: <= 1 ms of the GUI thread; layouts per message: 0 when the name stayed, 1 when
//   it changed);
// - a pass of the tab timer with nothing changed against the same pass with one tab open
//   (goal: no layout, no tab written);
// - a pass of the tab timer while the 29 tabs behind the one in front have unread lines
//   and blink, with the redraw it asks for (goal: <= 2 ms of the GUI thread, one layout);
// - the GUI thread's CPU while the console idles with 30 tabs open, quiet or blinking,
//   against with none (the timer passes every 600 ms while a tab is behind the one in
//   front, since a visitor may leave or go to another operator without a visitor event).
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QProxyStyle>
#include <QTabBar>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "BenchChats.h"
#include "BenchQtEnvironment.h"
#include "BenchRatio.h"
#include "session/BusinessAgent.h"
#include "ui/chat/ChatWorkspace.h"

using namespace Kestrum::Velquin;

namespace {

// Counts the captions the tab bar lays out (each is measured for its elision).
class ElisionCountingStyle : public QProxyStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        if (element == SE_TabBarTabText) ++elisions;
        return QProxyStyle::subElementRect(element, option, widget);
    }
    mutable long elisions = 0;
};

// A chat pane with `count` chat tabs, the first visitor's in front, after a first timer
// pass: nobody has unread lines, so a pass finds nothing to change. With `blank` the
// display shows no transcript, so no page loads in the browser engine.
struct Tabs {
    explicit Tabs(int count, bool blank = false) {
        for (int i = 0; i < count; ++i) {
            Visitor* v = Bench::ChatOf(*rig.agent, "t" + std::to_string(i), 2);
            v->SetCardName("访客" + std::to_string(i) + "号（老客户）");
            rig.agent->SetVisitorState(v, 2);
            rig.pane.EnsureVisitorChatTab(*v);
        }
        rig.pane.TabBar()->setStyle(&style);
        rig.pane.Timer_MsgNotifyTimer();
        if (blank) rig.pane.ShowEmptyChat();
        QCoreApplication::processEvents();
    }
    ~Tabs() { rig.pane.TabBar()->setStyle(nullptr); }
    Visitor* At(int i) const { return rig.agent->FindVisitor("t" + std::to_string(i)); }

    bool offscreen = (Bench::OffscreenEnvironment(), true);  // the application first
    ElisionCountingStyle style;
    Bench::ChatPaneRig rig;
};

// Runs `pass` and reports per pass the captions measured, the tab writes and the layouts.
void CountPasses(benchmark::State& state, Tabs& tabs, const std::function<void()>& pass,
                 int passes = 20) {
    const long elisions = tabs.style.elisions;
    const int writes = tabs.rig.pane.TabBarWrites();
    const int layouts = tabs.rig.pane.TabBarLayouts();
    for (int i = 0; i < passes; ++i) pass();
    state.counters["captions_measured_per_pass"] =
        static_cast<double>(tabs.style.elisions - elisions) / passes;
    state.counters["tab_writes_per_pass"] =
        static_cast<double>(tabs.rig.pane.TabBarWrites() - writes) / passes;
    state.counters["layouts_per_pass"] =
        static_cast<double>(tabs.rig.pane.TabBarLayouts() - layouts) / passes;
}

// Every tab but the one in front gets unread lines: each timer pass blinks 29 tabs.
void Unread(Tabs& tabs, int count) {
    for (int i = 1; i < count; ++i) tabs.At(i)->NewMessageCount = 3;
}

void BM_NameMessage_unchanged_30_tabs_vs_none(benchmark::State& state) {
    Tabs none(0);
    Tabs many(30);
    Visitor* alone = Bench::ChatOf(*none.rig.agent, "alone", 2);
    Visitor* background = many.At(17);
    auto message = [&] { many.rig.pane.ShowVisitorName(*background); };
    Kestrum::Bench::Ratio(
        state, [&] { none.rig.pane.ShowVisitorName(*alone); }, message);
    CountPasses(state, many, message);
    state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_NameMessage_unchanged_30_tabs_vs_none);

void BM_NameMessage_rename_30_tabs_vs_none(benchmark::State& state) {
    Tabs none(0);
    Tabs many(30);
    Visitor* alone = Bench::ChatOf(*none.rig.agent, "alone", 2);
    Visitor* background = many.At(17);
    int renames = 0;
    auto rename = [&](ChatWorkspace& pane, Visitor* v) {
        v->SetCardName(++renames % 2 ? "新名字" : "访客17号（老客户）");
        pane.ShowVisitorName(*v);
    };
    Kestrum::Bench::Ratio(
        state, [&] { rename(none.rig.pane, alone); }, [&] { rename(many.rig.pane, background); });
    CountPasses(state, many, [&] { rename(many.rig.pane, background); });
    state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_NameMessage_rename_30_tabs_vs_none);

void BM_TimerPass_nothing_changed_30_tabs_vs_1(benchmark::State& state) {
    Tabs one(1);
    Tabs many(30);
    Kestrum::Bench::Ratio(
        state, [&] { one.rig.pane.Timer_MsgNotifyTimer(); },
        [&] { many.rig.pane.Timer_MsgNotifyTimer(); });
    CountPasses(state, many, [&] { many.rig.pane.Timer_MsgNotifyTimer(); });
    state.counters["goal_layouts_per_pass"] = 0;
}
BENCHMARK(BM_TimerPass_nothing_changed_30_tabs_vs_1);

// One pass of the timer with 29 tabs blinking, then the posted layout and redraw of the
// bar, in the GUI thread's CPU time.
void BM_TimerPass_29_of_30_tabs_blinking(benchmark::State& state) {
    Tabs many(30, true);
    Unread(many, 30);
    auto pass = [&] {
        many.rig.pane.Timer_MsgNotifyTimer();
        QCoreApplication::sendPostedEvents();
        many.rig.pane.TabBar()->repaint();
    };
    pass();
    for (auto _ : state) {
        const auto t0 = Kestrum::Bench::ThreadClock::now();
        pass();
        state.SetIterationTime(
            std::chrono::duration<double>(Kestrum::Bench::ThreadClock::now() - t0).count());
    }
    CountPasses(state, many, pass);
    state.counters["goal_ms"] = 2;
    state.counters["goal_layouts_per_pass"] = 1;
}
BENCHMARK(BM_TimerPass_29_of_30_tabs_blinking)->Unit(benchmark::kMillisecond)->UseManualTime();

// The GUI thread's CPU: the engine's own threads, started with the first web view of the
// program, come and go by themselves.
double GuiCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The GUI thread's CPU seconds while the event loop idles for `ms` milliseconds.
double IdleCpu(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const double before = GuiCpuSeconds();
    loop.exec();
    return GuiCpuSeconds() - before;
}

// Two and a half timer periods each way, one pane living at a time, so only its timer
// could run. Neither display shows a transcript (an idle page is the display's cost, not
// the tab bar's); the browser engine, which the first pane starts, settles first.
void BM_IdleCpu_30_tabs_vs_none(benchmark::State& state) {
    constexpr int kIdleMs = 1500;
    double none = 0, quiet = 0, blinking = 0;
    int layouts = 0;
    {
        Tabs first(0, true);
        IdleCpu(1000);
    }
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            Tabs tabs(run == 0 ? 0 : 30, true);
            if (run == 2) Unread(tabs, 30);
            IdleCpu(300);  // what showing the pane left to do
            const int before = tabs.rig.pane.TabBarLayouts();
            (run == 0 ? none : run == 1 ? quiet : blinking) += IdleCpu(kIdleMs);
            if (run == 2) layouts += tabs.rig.pane.TabBarLayouts() - before;
        }
    }
    const double seconds = static_cast<double>(state.iterations()) * kIdleMs / 1000.0;
    state.counters["none_cpu_ms_per_s"] = none / seconds * 1000;
    state.counters["quiet_30_tabs_cpu_ms_per_s"] = quiet / seconds * 1000;
    state.counters["blinking_29_of_30_cpu_ms_per_s"] = blinking / seconds * 1000;
    state.counters["blinking_layouts_per_s"] = layouts / seconds;
}
BENCHMARK(BM_IdleCpu_30_tabs_vs_none)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
