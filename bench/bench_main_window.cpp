// The console's memory once the server has filled it, measured from inside the process:
// the main window (offscreen) over a session object whose channel long-polls the simulated
// chat server, started as a program of its own (so its memory is not counted) playing
// tests/sim/console_memory.scenario. Every message takes the program's path: the channel's
// receiving thread reads the batch and posts each message to the window's message map,
// which hands it to the session; the panes redraw from its events. The scenario brings
// 5,000 visitors (browsing ones and chats of colleagues), 30 of them in chats with the
// console's operator with 200 visitor lines each.
//
// What stands apart from the program: the login (the channel starts logged in, as the
// tests' sessions do), the login window and the program's start-up around the window, and
// the platform: offscreen unless QT_QPA_PLATFORM says otherwise, so without the X
// connection and the software GL the web engine loads on X (about 12 MB of the program's
// private dirty pages); on xcb this process holds more heap than the program does. The
// figure to judge the goal by is the built program's: bench/measure_console.py --fill
// measures it over the same scenario on a virtual X display.
//
// Figures, once the session holds the whole scenario and the window has drawn it:
// "Private_Dirty_MB" (heap, stacks, written pages of this process; goal at most 64 MB:
// "of_64MB" at most 1), beside it "Private_Clean_MB" (library pages no other process maps
// at the moment), the same before the window and session were made, and the web engine's
// helper processes (children of this process) when a page started it. The timed part is
// one batched redraw of every visitor row of the filled window.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchQtEnvironment.h"
#include "net/ChannelEnvironment.h"
#include "net/MainWindowLink.h"
#include "net/SRAgentController.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "session/Activity.h"
#include "session/BusinessAgent.h"
#include "ui/main/TMainForm.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/main/visitors/VisitorListPanel.h"

using namespace Kestrum::Velquin;

namespace {

constexpr size_t kVisitors = 5000;
constexpr int kChats = 30;
constexpr size_t kLinesPerChat = 200;

// The kB figures of /proc/<pid>/smaps_rollup.
struct Rollup {
    double privateDirtyMb = 0;
    double privateCleanMb = 0;
};

Rollup ReadRollup(const std::string& pid) {
    Rollup r;
    std::ifstream in("/proc/" + pid + "/smaps_rollup");
    std::string key;
    long long kb = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (!(fields >> key >> kb)) continue;
        if (key == "Private_Dirty:") r.privateDirtyMb = kb / 1024.0;
        if (key == "Private_Clean:") r.privateCleanMb = kb / 1024.0;
    }
    return r;
}

// Every process below `pid`, whichever of its threads started it.
void Descendants(const std::string& pid, std::vector<std::string>& out) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream in(task.path() / "children");
        std::string child;
        while (in >> child) {
            out.push_back(child);
            Descendants(child, out);
        }
    }
}

// The simulated chat server as a program of its own, playing the scenario; its address.
bool StartServer(QProcess& server, std::string& url) {
    server.setProgram(VELQUIN_SIMSERVER);
    server.setArguments({"--port", "0", "--scenario-file", VELQUIN_FILL_SCENARIO});
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    if (!server.waitForStarted(10000)) return false;
    const QRegularExpression address(R"(server at (http:\S+))");
    QByteArray out;
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < 10000) {
        server.waitForReadyRead(200);
        out += server.readAllStandardOutput();
        const auto match = address.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            url = match.captured(1).toStdString();
            return true;
        }
    }
    return false;
}

// Whether the session holds the whole scenario: every visitor, every chat with its lines.
bool Filled(BusinessAgent& agent) {
    if (agent.Visitors.size() < kVisitors) return false;
    for (int i = 1; i <= kChats; ++i) {
        const Visitor* visitor = agent.FindVisitor("chat" + std::to_string(i));
        if (!visitor || !visitor->CurChat) return false;
        size_t lines = 0;
        for (const auto& item : visitor->CurChat->Items)
            if (item.Kind == ChattingActivity::kMessage &&
                item.Sender == ChattingActivity::kFromVisitor)
                ++lines;
        if (lines < kLinesPerChat) return false;
    }
    return true;
}

void PumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void BM_ConsoleFilledByTheServer(benchmark::State& state) {
    Bench::OffscreenEnvironment();
    Kestrum::Platform::SecretStore::Set(std::make_unique<Kestrum::Platform::SecretStoreMemory>());
    const Rollup before = ReadRollup("self");

    QProcess server;
    std::string url;
    if (!StartServer(server, url)) {
        state.SkipWithError("the simulated chat server did not start");
        return;
    }
    auto agent = std::make_unique<BusinessAgent>();
    agent->SetCompanyId("demo");
    auto env = std::make_shared<ChannelEnvironment>();
    env->mainWindow = MainWindowLink::Global();
    env->SetHost(agent.get());
    SRAgentController* controller =
        agent->AddController(std::make_unique<SRAgentController>("SID", url, env));
    agent->SetController(url, controller);
    agent->SetMainController(controller);
    Operator* me = agent->GetOwnOperator();
    me->LoginID = "demo";
    me->OperatorID = "op1";  // the server's operator for the scenario's chats
    me->Permissions.Set(Operator::kTakeChatsFlag);
    me->Status = Operator::kStatusOnline;
    agent->AddOperator(me->shared_from_this());

    TMainForm::Parts parts;
    parts.trayAvailable = [] { return false; };
    auto form = std::make_unique<TMainForm>(agent.get(), parts);
    form->resize(1280, 800);
    form->show();

    QElapsedTimer filling;
    filling.start();
    while (!Filled(*agent)) {
        if (filling.elapsed() > 300000) {
            state.SkipWithError("the console did not take in the scenario within 300 s");
            form.reset();
            agent.reset();
            server.terminate();
            server.waitForFinished(10000);
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const double fillSeconds = filling.elapsed() / 1000.0;
    // The window settles (timers, the grid's batched update) and draws what it holds.
    PumpFor(3000);
    form->grab();
    const Rollup after = ReadRollup("self");
    std::vector<std::string> helpers;
    Descendants(std::to_string(::getpid()), helpers);
    Rollup helperSum;
    size_t webHelpers = 0;
    for (const std::string& pid : helpers) {
        if (pid == std::to_string(server.processId())) continue;
        const Rollup r = ReadRollup(pid);
        helperSum.privateDirtyMb += r.privateDirtyMb;
        helperSum.privateCleanMb += r.privateCleanMb;
        ++webHelpers;
    }
    size_t chats = 0;
    size_t lines = 0;
    for (const auto& [id, visitor] : agent->Visitors)
        if (visitor->CurChat) {
            ++chats;
            lines += visitor->CurChat->Items.size();
        }

    for (auto _ : state) {
        for (const auto& [id, visitor] : agent->Visitors) agent->GridUpdateCache.Add(id);
        const auto start = std::chrono::steady_clock::now();
        form->VisitorList()->OnBatchUpdateGridDataImpl();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
    }
    state.counters["Private_Dirty_MB"] = after.privateDirtyMb;
    state.counters["of_64MB"] = after.privateDirtyMb / 64.0;
    state.counters["Private_Clean_MB"] = after.privateCleanMb;
    state.counters["Private_Dirty_before_MB"] = before.privateDirtyMb;
    state.counters["Private_Clean_before_MB"] = before.privateCleanMb;
    state.counters["web_helpers"] = static_cast<double>(webHelpers);
    state.counters["web_helpers_Private_Dirty_MB"] = helperSum.privateDirtyMb;
    state.counters["web_helpers_Private_MB"] = helperSum.privateDirtyMb + helperSum.privateCleanMb;
    state.counters["visitors"] = static_cast<double>(agent->Visitors.size());
    state.counters["chats"] = static_cast<double>(chats);
    state.counters["chat_items"] = static_cast<double>(lines);
    state.counters["rows"] = form->VisitorList()->Model()->rowCount();
    state.counters["fill_s"] = fillSeconds;
    form.reset();
    agent.reset();
    server.terminate();
    server.waitForFinished(10000);
}
BENCHMARK(BM_ConsoleFilledByTheServer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
