// The transfer dialog's tree with 300 colleagues in 20 skill groups, as ratios measured in
// the same run: the tree's rules alone beside one plain pass over the operators; the
// dialog's fill beside a naive QTreeWidget build of the same entries (added one by one with
// sorting on); and one keystroke in the keyword box (the tree read again and filled)
// beside that naive build of what the keyword leaves.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "BenchQtEnvironment.h"
#include "BenchRatio.h"
#include "session/BusinessAgent.h"
#include "session/TransferTargets.h"
#include "ui/chat/dialogs/TTransferChatForm.h"
#include "ui/widgets/OperatorTreePictures.h"
#include "ui/util/NameText.h"

using namespace Kestrum::Velquin;

namespace {

constexpr int kOperators = 300;
constexpr int kGroups = 20;

// 300 colleagues with Chinese names and mixed statuses, each in one of 20 groups (every
// tenth in two), seen by an operator of group 0 with every filter off.
struct Scene {
    Scene() {
        Bench::OffscreenEnvironment();
        agent = std::make_unique<BusinessAgent>();
        Operator* me = agent->GetOwnOperator();
        me->OperatorID = "me";
        me->Name = "小王";
        me->Skills = "g0";
        me->Status = Operator::kStatusOnline;
        agent->AddOperator(me->shared_from_this());
        static const char* surnames[] = {"张", "李", "王", "赵", "钱", "孙", "周", "吴"};
        for (int g = 0; g < kGroups; ++g)
            agent->SkillList.AddSkill("g" + std::to_string(g), "客服组" + std::to_string(g), "",
                                      "0", 1);
        for (int i = 0; i < kOperators; ++i) {
            auto op = std::make_shared<Operator>("op" + std::to_string(1000 + i));
            op->Name = std::string(surnames[i % 8]) + "客服" + std::to_string(i);
            op->Status = 1 + i % 4;
            op->Skills = "g" + std::to_string(i % kGroups);
            if (i % 10 == 0) op->Skills += "|g" + std::to_string((i + 7) % kGroups);
            agent->AddOperator(op);
        }
        dialog = std::make_unique<TTransferChatForm>(*agent, TTransferChatForm::kTransfer,
                                                     std::vector<std::string>{});
    }

    // What a QTreeWidget with sorting on does when fed the entries one by one.
    void NaiveBuild(QTreeWidget& widget, const std::vector<TransferNode>& roots) const {
        widget.clear();
        for (const TransferNode& root : roots) {
            auto* group = new QTreeWidgetItem(QStringList(ShownNameText(root.text)));
            group->setIcon(0, OperatorTreePicture(11));
            group->setData(0, Qt::UserRole, QString::fromStdString(root.id));
            widget.addTopLevelItem(group);
            for (const TransferNode& node : root.children) {
                auto* item = new QTreeWidgetItem(group);
                item->setText(0, ShownNameText(node.text));
                item->setIcon(0, OperatorTreePicture(node.picture));
                item->setData(0, Qt::UserRole, QString::fromStdString(node.id));
            }
        }
        widget.expandAll();
    }
    std::vector<TransferNode> Roots(const std::string& keyword = {}) const {
        TransferFilter filter;
        filter.keyword = keyword;
        return BuildTransferTree(agent->GetOperators(), agent->SkillList, *agent->GetOwnOperator(),
                                 filter);
    }

    std::unique_ptr<BusinessAgent> agent;
    std::unique_ptr<TTransferChatForm> dialog;
};

void BM_TransferRules300(benchmark::State& state) {
    Scene scene;
    size_t sum = 0;
    Kestrum::Bench::Ratio(
        state,
        [&] {
            std::vector<std::string> names;
            for (const auto& [id, op] : scene.agent->GetOperators()) names.push_back(op->Name);
            sum += names.size();
        },
        [&] { sum += scene.Roots().size(); });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_TransferRules300)->Unit(benchmark::kMicrosecond);

void BM_TransferFill300(benchmark::State& state) {
    Scene scene;
    QTreeWidget naive;
    naive.setSortingEnabled(true);
    naive.sortByColumn(0, Qt::AscendingOrder);
    const std::vector<TransferNode> roots = scene.Roots();
    Kestrum::Bench::Ratio(
        state, [&] { scene.NaiveBuild(naive, roots); }, [&] { scene.dialog->FillTree(); });
}
BENCHMARK(BM_TransferFill300)->Unit(benchmark::kMillisecond);

// Typing "客服12" and deleting it again, one character a call.
void BM_TransferKeystroke300(benchmark::State& state) {
    Scene scene;
    const std::vector<QString> steps = {QStringLiteral("客"),    QStringLiteral("客服"),
                                        QStringLiteral("客服1"), QStringLiteral("客服12"),
                                        QStringLiteral("客服1"), QStringLiteral("客服"),
                                        QStringLiteral("客"),    QString()};
    std::vector<std::vector<TransferNode>> filtered;
    for (const QString& step : steps) filtered.push_back(scene.Roots(step.toStdString()));
    QTreeWidget naive;
    naive.setSortingEnabled(true);
    naive.sortByColumn(0, Qt::AscendingOrder);
    size_t naiveStep = 0;
    size_t step = 0;
    Kestrum::Bench::Ratio(
        state, [&] { scene.NaiveBuild(naive, filtered[naiveStep++ % filtered.size()]); },
        [&] { scene.dialog->KeywordEdit()->setText(steps[step++ % steps.size()]); });
}
BENCHMARK(BM_TransferKeystroke300)->Unit(benchmark::kMillisecond);

}  // namespace
