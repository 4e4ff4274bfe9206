// The visitor list offscreen, with the session model filled directly: the batched redraw
// of 170 queued rows beside a QStandardItemModel doing the same cell updates behind a
// proxy of the same rules (ratio and time), a single-row redraw, a re-filter of 350 rows,
// and at 5,000 visitors a full batched redraw, a re-sort and a row click.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "BenchQtEnvironment.h"
#include "config/ConfigModule.h"
#include "config/FilterConfig.h"
#include "config/ViewConfig.h"
#include "platform/ProgramFolder.h"
#include "session/BusinessAgent.h"
#include "session/VisitorFilter.h"
#include "ui/main/visitors/VisitorFilterModel.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/main/visitors/VisitorListPanel.h"

using namespace Kestrum::Velquin;
using Clock = std::chrono::steady_clock;

namespace {

void Environment() {
    Bench::OffscreenEnvironment();
}

// A session with `count` visitors in a mix of states and a panel that has drawn them, the
// filter on (browsing visitors hidden) and the multi-key sort re-applied after each pass.
struct Scene {
    explicit Scene(int count) {
        Environment();
        AppConfig::FilterConfig::Instance().SetViewSurfer(false);
        agent = std::make_unique<BusinessAgent>();
        Operator* me = agent->GetOwnOperator();
        me->OperatorID = "me";
        me->Name = "小王";
        agent->AddOperator(me->shared_from_this());
        for (int i = 0; i < count; ++i) {
            Visitor* v = agent->AddVisitor("V" + std::to_string(100000 + i));
            v->SetCardName("访客" + std::to_string(i));
            v->IP = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
            v->Location = "广东深圳";
            v->EnterTime = 1700000000000 + i * 1000;
            v->Ser = "baidu";
            v->Key = "宽带";
            v->EnterUrl = "https://shop.example/p";
            v->Alias = "商品页";
            v->Tms = i % 7;
            agent->SetVisitorState(v, States(i, 0));
        }
        panel = std::make_unique<VisitorListPanel>(*agent);
        AppConfig::ViewConfig::Instance().SetGridSortList({"状态", "访客ID"});
        panel->SortQueueGrid("多信息排序");
        panel->AutoSortAction()->setChecked(true);
        panel->OnBatchUpdateGridDataImpl();
    }
    static int States(int i, int round) {
        static const int kStates[] = {0, 1, 2, 3, 5, 14, 17, 20};
        return kStates[(i + round) % 8];
    }
    // Queues every visitor with a new state.
    void QueueAll(int round) {
        int i = 0;
        for (auto& [id, v] : agent->Visitors) agent->SetVisitorState(v.get(), States(i++, round));
    }
    std::unique_ptr<BusinessAgent> agent;
    std::unique_ptr<VisitorListPanel> panel;
};

// The baseline: the same rows written item by item into a QStandardItemModel behind a
// proxy that filters by the state picture and sorts by state, then visitor ID.
class BaselineProxy : public QSortFilterProxyModel {
public:
    BaselineProxy() { setDynamicSortFilter(false); }
    VisitorFilterStates states;
    void Refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const int picture = sourceModel()->index(row, 0, parent).data(Qt::UserRole).toInt();
        return StatePictureShown(picture, states);
    }
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override {
        const int c =
            QString::compare(a.data().toString(), b.data().toString(), Qt::CaseInsensitive);
        if (c != 0) return c < 0;
        const QString ida = a.sibling(a.row(), VisitorCol::VisitorId).data().toString();
        const QString idb = b.sibling(b.row(), VisitorCol::VisitorId).data().toString();
        return QString::compare(ida, idb, Qt::CaseInsensitive) < 0;
    }
};

void BM_BatchRedraw170(benchmark::State& state) {
    Scene scene(170);
    QStandardItemModel items(170, kVisitorColumnCount);
    for (int r = 0; r < 170; ++r)
        for (int c = 0; c < kVisitorColumnCount; ++c) items.setItem(r, c, new QStandardItem);
    BaselineProxy proxy;
    proxy.states.Surfer = false;
    proxy.setSourceModel(&items);
    VisitorGridContext context;
    std::vector<VisitorRow> rows(170);
    int round = 1;
    double panelSeconds = 0, baselineSeconds = 0;
    for (auto _ : state) {
        scene.QueueAll(round);
        const auto start = Clock::now();
        scene.panel->OnBatchUpdateGridDataImpl();
        const auto middle = Clock::now();
        // The same state redraws, written cell by cell.
        scene.QueueAll(round);
        int r = 0;
        for (auto& [id, v] : scene.agent->Visitors) {
            RowWriteEffects effects;
            VisitorStateToGrid(*v, rows[r], context, effects);
            items.item(r, 0)->setData(rows[r].Picture, Qt::UserRole);
            items.item(r, 0)->setText(QString::fromStdString(VisitorSortText(rows[r], 0)));
            for (int c = 2; c < kVisitorColumnCount; ++c) {
                const std::string_view text = std::as_const(rows[r].Cells)[c];
                items.item(r, c)->setText(
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            }
            ++r;
        }
        proxy.Refilter();
        proxy.sort(0);
        scene.agent->GridUpdateCache.Clear();
        const auto end = Clock::now();
        const double p = std::chrono::duration<double>(middle - start).count();
        panelSeconds += p;
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(p);
        ++round;
    }
    state.counters["panel_ms"] = benchmark::Counter(panelSeconds * 1000 / state.iterations());
    state.counters["baseline_ms"] = benchmark::Counter(baselineSeconds * 1000 / state.iterations());
    state.counters["ratio"] = benchmark::Counter(panelSeconds / baselineSeconds);
}
BENCHMARK(BM_BatchRedraw170)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SingleRowRedraw170(benchmark::State& state) {
    Scene scene(170);
    Visitor* v = scene.agent->Visitors.begin()->second.get();
    int round = 0;
    for (auto _ : state) {
        scene.agent->SetVisitorState(v, Scene::States(0, ++round));
        scene.panel->OnVisitorStateChangedImpl(v);
    }
    scene.agent->GridUpdateCache.Clear();
}
BENCHMARK(BM_SingleRowRedraw170)->Unit(benchmark::kMicrosecond);

void BM_Refilter350(benchmark::State& state) {
    Scene scene(350);
    for (auto _ : state) scene.panel->FilterQueueGrid();
}
BENCHMARK(BM_Refilter350)->Unit(benchmark::kMicrosecond);

void BM_FullBatchRedraw5000(benchmark::State& state) {
    Scene scene(5000);
    int round = 1;
    for (auto _ : state) {
        state.PauseTiming();
        scene.QueueAll(round++);
        state.ResumeTiming();
        scene.panel->OnBatchUpdateGridDataImpl();
    }
}
BENCHMARK(BM_FullBatchRedraw5000)->Unit(benchmark::kMillisecond);

void BM_Resort5000(benchmark::State& state) {
    Scene scene(5000);
    for (auto _ : state) scene.panel->SortQueueGrid("多信息排序");
}
BENCHMARK(BM_Resort5000)->Unit(benchmark::kMillisecond);

void BM_RowClick5000(benchmark::State& state) {
    Scene scene(5000);
    int row = 0;
    for (auto _ : state) {
        scene.panel->ClickRow(row);
        row = (row + 977) % scene.panel->Proxy()->rowCount();
    }
}
BENCHMARK(BM_RowClick5000)->Unit(benchmark::kMillisecond);

}  // namespace
