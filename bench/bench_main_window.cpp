// The whole main window offscreen over 5,000 visitors filled directly into the session
// model (no web page shown, so no browser engine): the process's private memory (USS,
// from /proc/self/smaps_rollup) and its RSS once the window has drawn them, beside the
// same figures of the process before the window was made, and the time of one batched
// redraw of every row on the whole window. Goal: USS at most 80 MB. The private memory is
// also given without the clean pages of mapped files (library code that only this process
// maps, which the kernel drops and reads again at will).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BenchMemory.h"
#include "BenchQtEnvironment.h"
#include "config/ConfigModule.h"
#include "platform/ProgramFolder.h"
#include "session/BusinessAgent.h"
#include "ui/main/TMainForm.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/main/visitors/VisitorListPanel.h"

using namespace Kestrum::Velquin;
using Kestrum::Velquin::Bench::Memory;
using Kestrum::Velquin::Bench::ReadMemory;

namespace {

void Environment() {
    Bench::OffscreenEnvironment();
}

void FillVisitors(BusinessAgent& agent, int count) {
    static const char* const kPlaces[] = {"上海上海", "北京北京", "广东广州", "浙江杭州"};
    for (int i = 0; i < count; ++i) {
        Visitor* v = agent.AddVisitor("V" + std::to_string(100000 + i));
        v->Card.Name = "访客" + std::to_string(i);
        v->IP = "10.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        v->Location = kPlaces[i % 4];
        v->Key = "关键词" + std::to_string(i % 50);
        v->Ref = "http://www.example.com/search?q=" + std::to_string(i);
        v->EnterUrl = "http://www.example.com/item/" + std::to_string(i);
        agent.SetVisitorState(v, i % 10 == 0 ? 1 : 0);
    }
}

void BM_WindowOver5000Visitors(benchmark::State& state) {
    Environment();
    const Memory before = ReadMemory();
    auto agent = std::make_unique<BusinessAgent>();
    agent->SetCompanyId("bench");
    Operator* me = agent->GetOwnOperator();
    me->OperatorID = "me";
    me->LoginID = "me";
    agent->AddOperator(me->shared_from_this());
    FillVisitors(*agent, 5000);
    const Memory filled = ReadMemory();
    TMainForm::Parts parts;
    parts.trayAvailable = [] { return false; };
    auto form = std::make_unique<TMainForm>(agent.get(), parts);
    form->resize(1280, 800);
    form->show();
    form->VisitorList()->OnBatchUpdateGridDataImpl();
    QCoreApplication::processEvents();
    form->grab();  // every visible widget painted once
    const Memory after = ReadMemory();

    for (auto _ : state) {
        for (const auto& [id, visitor] : agent->Visitors) agent->GridUpdateCache.Add(id);
        const auto start = std::chrono::steady_clock::now();
        form->VisitorList()->OnBatchUpdateGridDataImpl();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
    }
    state.counters["USS_MB"] = after.ussMb;
    state.counters["RSS_MB"] = after.rssMb;
    state.counters["USS_before_MB"] = before.ussMb;
    state.counters["USS_model_MB"] = filled.ussMb;
    state.counters["RSS_before_MB"] = before.rssMb;
    // The figure against its goal: at most 1.
    state.counters["USS_lib_clean_MB"] = after.libCleanMb;
    state.counters["USS_own_MB"] = after.ussMb - after.libCleanMb;
    // The figures against the goal of 80 MB: at most 1.
    state.counters["USS_of_80MB"] = after.ussMb / 80.0;
    state.counters["USS_own_of_80MB"] = (after.ussMb - after.libCleanMb) / 80.0;
    state.counters["rows"] = form->VisitorList()->Model()->rowCount();
    form.reset();
    agent.reset();
}
BENCHMARK(BM_WindowOver5000Visitors)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
