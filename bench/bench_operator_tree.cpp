// The operator tree offscreen: a full rebuild of 300 operators in 20 skill groups beside a
// naive QTreeWidget build of the same captions (items added one by one with sorting on),
// the once-a-second count refresh when nothing changed beside one plain pass over the
// operators, and a login's status list placed one by one beside one batch, as ratios
// measured in the same run; the refresh after every count moved.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "BenchQtEnvironment.h"
#include "BenchRatio.h"
#include "config/ConfigModule.h"
#include "platform/ProgramFolder.h"
#include "session/BusinessAgent.h"
#include "session/OperatorTreeRules.h"
#include "ui/main/operators/OperatorTreePanel.h"
#include "ui/widgets/OperatorTreePictures.h"

using namespace Kestrum::Velquin;

namespace {

constexpr int kOperators = 300;
constexpr int kGroups = 20;

void Environment() {
    Bench::OffscreenEnvironment();
}

// 300 operators with Chinese names, mixed statuses and chat counts, each in one of 20
// groups (every tenth in two), shown to an administrator with every operator listed.
struct Scene {
    Scene() {
        Environment();
        agent = std::make_unique<BusinessAgent>();
        Operator* me = agent->GetOwnOperator();
        me->OperatorID = "me";
        me->Name = "小王";
        me->Role = Operator::kRoleAdministrator;
        me->Skills = "g0";
        me->Status = Operator::kStatusOnline;
        agent->AddOperator(me->shared_from_this());
        static const char* surnames[] = {"张", "李", "王", "赵", "钱", "孙", "周", "吴"};
        for (int g = 0; g < kGroups; ++g) {
            agent->SkillList.AddSkill("g" + std::to_string(g), "客服组" + std::to_string(g), "",
                                      "null", 0);
        }
        for (int i = 0; i < kOperators; ++i) {
            auto op = std::make_shared<Operator>("op" + std::to_string(1000 + i));
            op->Name = std::string(surnames[i % 8]) + "客服" + std::to_string(i);
            op->Status = i % 5;
            op->SetChatCount(i % 4);
            op->Skills = "g" + std::to_string(i % kGroups);
            if (i % 10 == 0) op->Skills += "|g" + std::to_string((i + 7) % kGroups);
            agent->AddOperator(op);
        }
        panel = std::make_unique<OperatorTreePanel>(*agent);
        panel->FilterItems[0]->trigger();  // everyone: rebuilds once
    }

    // What a QTreeWidget with sorting on does when fed the same entries one by one: captions,
    // pictures, keys and kinds.
    void NaiveBuild(QTreeWidget& widget) const {
        widget.clear();
        const OperatorViewer viewer = ViewerOf(*agent->GetOwnOperator());
        std::map<std::string, QTreeWidgetItem*> groups;
        for (size_t i = 0; i < agent->SkillList.Count(); ++i) {
            const TSkill* group = agent->SkillList.GetSkill(i);
            auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(group->name)));
            item->setIcon(0, OperatorTreePicture(11));
            item->setData(0, Qt::UserRole, QString::fromStdString(group->id));
            item->setData(0, Qt::UserRole + 1, QStringLiteral("skillID"));
            widget.addTopLevelItem(item);
            groups[group->id] = item;
        }
        for (const auto& [id, op] : agent->GetOperators()) {
            for (const std::string& group : OperatorSkillIds(op->Skills)) {
                auto it = groups.find(group);
                if (it == groups.end()) continue;
                const OperatorCaption caption = MakeOperatorCaption(*op, viewer);
                auto* item = new QTreeWidgetItem(it->second);
                item->setText(0, QString::fromStdString(caption.Text));
                item->setIcon(0, OperatorTreePicture(caption.Picture));
                item->setData(0, Qt::UserRole, QString::fromStdString(id));
                item->setData(0, Qt::UserRole + 1, QStringLiteral("OperatorID"));
            }
        }
        widget.expandAll();
    }

    std::unique_ptr<BusinessAgent> agent;
    std::unique_ptr<OperatorTreePanel> panel;
};

void BM_FullRebuild300(benchmark::State& state) {
    Scene scene;
    QTreeWidget naive;
    naive.setSortingEnabled(true);
    naive.sortByColumn(0, Qt::AscendingOrder);
    Kestrum::Bench::Ratio(
        state, [&] { scene.NaiveBuild(naive); }, [&] { scene.panel->ShowAllOperatorGroups(); });
    state.counters["entries"] = static_cast<double>(scene.panel->Tree().Entries().size());
}
BENCHMARK(BM_FullRebuild300)->Unit(benchmark::kMillisecond);

void BM_RefreshNothingChanged(benchmark::State& state) {
    Scene scene;
    scene.panel->UpdateOnlineOperatorCount();
    int64_t sum = 0;
    Kestrum::Bench::Ratio(
        state,
        [&] {
            for (const auto& [id, op] : scene.agent->GetOperators()) sum += op->GetChatCount();
        },
        [&] { scene.panel->UpdateOnlineOperatorCount(); });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_RefreshNothingChanged)->Unit(benchmark::kMicrosecond);

// The operator status list of a login (300 operators, each placed, then its status
// stored) into a new tree: one re-sort per operator beside one batch for the list.
void BM_StatusListOneByOneVsBatch(benchmark::State& state) {
    Scene scene;
    const auto arrive = [&](bool batch) {
        OperatorTreePanel panel(*scene.agent);
        panel.FilterItems[0]->trigger();
        panel.OnUpdateSkillIDListImpl();
        if (batch) panel.BeginBatch();
        for (const auto& [id, op] : scene.agent->GetOperators()) {
            panel.OnOperatorStatusGroupImpl(op.get());
            panel.OnOperatorStatusChangedImpl(op.get());
        }
        if (batch) panel.EndBatch();
    };
    Kestrum::Bench::Ratio(
        state, [&] { arrive(false); }, [&] { arrive(true); });
}
BENCHMARK(BM_StatusListOneByOneVsBatch)->Unit(benchmark::kMillisecond);

void BM_RefreshEveryCountMoved(benchmark::State& state) {
    Scene scene;
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (const auto& [id, op] : scene.agent->GetOperators()) op->SetChatCount(step % 5);
        scene.panel->UpdateOnlineOperatorCount();
    }
}
BENCHMARK(BM_RefreshEveryCountMoved)->Unit(benchmark::kMillisecond);

}  // namespace
