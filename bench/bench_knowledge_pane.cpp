// The knowledge pane with 5,000 company FAQ entries (50 folders of 10 sub-folders of 10):
// drawing the FAQ tree when the library arrives, one keystroke of the FAQ search (the
// branches drawn again), and one keystroke of the reply suggestions (the list rebuilt, the
// drop-down filled and shown), each beside a plain tree filled with the same 5,000
// titles; ratios measured in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <memory>

#include "BenchLibrary.h"
#include "BenchQtEnvironment.h"
#include "BenchRatio.h"
#include "knowledge/FAQ.h"
#include "session/BusinessAgent.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/knowledge/ReplyCompleter.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/NullWindowServices.h"

using namespace Kestrum::Velquin;
using Kestrum::Bench::Ratio;

namespace {

struct Scene {
    Scene() {
        Bench::OffscreenEnvironment();
        agent = std::make_unique<BusinessAgent>();
        agent->GetOwnOperator()->Role = Operator::kRoleAdministrator;
        agent->FAQLibrary = std::make_unique<FAQ>();
        agent->FAQLibrary->Restore(Kestrum::Bench::LibraryDocument());
        pane = std::make_unique<KnowledgePanel>(*agent, services, controls);
        pane->resize(300, 700);
        pane->show();
    }
    std::unique_ptr<BusinessAgent> agent;
    Test::NullWindowServices services;
    ControlRegistry controls;
    std::unique_ptr<KnowledgePanel> pane;
};

// Lives as long as the program, as the application object does: its windows destroyed by
// the exit handlers, after Qt's own thread storage is gone, would crash the exit.
Scene& TheScene() {
    static Scene* scene = new Scene;
    return *scene;
}

// The baseline: a plain tree with the same 5,000 titles in their 50 folders of 10
// sub-folders, expanded.
void PlainFill() {
    QTreeWidget plain;
    int n = 0;
    for (int d = 0; d < 50; ++d) {
        auto* dir =
            new QTreeWidgetItem(&plain, {QString::fromUtf8("目录 Folder ") + QString::number(d)});
        for (int s = 0; s < 10; ++s) {
            auto* sub =
                new QTreeWidgetItem(dir, {QString::fromUtf8("子目录 ") + QString::number(s)});
            for (int e = 0; e < 10; ++e, ++n)
                new QTreeWidgetItem(sub, {QString::fromUtf8("常用语 Title ") + QString::number(n)});
        }
    }
    plain.expandAll();
}

void BM_PaneFillOverPlainTree(benchmark::State& state) {
    Scene& scene = TheScene();
    Ratio(state, PlainFill,
          [&] { scene.pane->OnCompanyFAQChangedImpl(scene.agent->FAQLibrary.get()); });
}
BENCHMARK(BM_PaneFillOverPlainTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchKeystrokeOverPlainTree(benchmark::State& state) {
    Scene& scene = TheScene();
    bool longer = false;
    // Each keystroke changes the key, so both branches are drawn again.
    Ratio(state, PlainFill, [&] {
        scene.pane->SearchBox()->setText(QString::fromUtf8(longer ? "title 1" : "title 12"));
        longer = !longer;
    });
    scene.pane->SearchBox()->clear();
}
BENCHMARK(BM_SearchKeystrokeOverPlainTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SuggestionKeystrokeOverPlainTree(benchmark::State& state) {
    Scene& scene = TheScene();
    QTextEdit input;
    input.resize(400, 100);
    input.show();
    ReplyCompleter::Attach(input, *scene.agent);
    ReplyCompleter::SetSearchCount(10);
    ReplyCompleter::SetWanted(true);
    bool longer = false;
    Ratio(state, PlainFill, [&] {
        input.setPlainText(QString::fromUtf8(longer ? "title 1" : "title 12"));
        longer = !longer;
    });
    ReplyCompleter::SetWanted(false);
}
BENCHMARK(BM_SuggestionKeystrokeOverPlainTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
