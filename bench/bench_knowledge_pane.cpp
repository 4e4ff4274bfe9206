// The knowledge pane with 5,000 company FAQ entries (50 folders of 100): drawing the FAQ
// tree when the library arrives, one keystroke of the FAQ search (the branches drawn
// again), and one keystroke of the reply suggestions (the list rebuilt over the company
// FAQ, a personal FAQ and links of the same size, the drop-down filled and shown), each
// beside a plain tree filled with the same 5,000 titles; ratios measured in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "BenchQtEnvironment.h"
#include "BenchRatio.h"
#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/PersonFAQ.h"
#include "session/BusinessAgent.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/knowledge/ReplyCompleter.h"
#include "ui/main/ControlRegistry.h"
#include "ui/main/MainWindowServices.h"

using namespace Kestrum::Velquin;
using Kestrum::Bench::Ratio;

namespace {

constexpr int kEntries = 5000;
constexpr int kFolders = 50;

std::string Library(int tp, const char* element, const char* title) {
    std::string xml = "<c><msg tp='" + std::to_string(tp) + "' tm='1' ver='1'>";
    for (int f = 0; f < kFolders; ++f) {
        xml += "<dir na='目录" + std::to_string(f) + "'>";
        for (int i = 0; i < kEntries / kFolders; ++i) {
            const std::string n = std::to_string(f * 1000 + i);
            xml += std::string("<") + element + " id='" + n + "' " + title + "='标题" + n +
                   "' oid='op1'>您好，这是第" + n + "条常用语的内容，请参考。</" + element + ">";
        }
        xml += "</dir>";
    }
    return xml + "</msg></c>";
}

struct Scene {
    Scene() {
        Bench::OffscreenEnvironment();
        agent = std::make_unique<BusinessAgent>();
        agent->GetOwnOperator()->Role = Operator::kRoleAdministrator;
        agent->FAQLibrary = std::make_unique<FAQ>();
        agent->FAQLibrary->Restore(Library(816, "faq", "ft"));
        agent->PersonFAQLibrary = std::make_unique<PersonFAQ>();
        agent->PersonFAQLibrary->Restore(Library(848, "faq", "ft"));
        agent->CannedUrlLibrary = std::make_unique<CannedUrl>();
        agent->CannedUrlLibrary->Restore(Library(827, "url", "na"));
        pane = std::make_unique<KnowledgePanel>(*agent, services, controls);
        pane->resize(300, 700);
        pane->show();
    }
    std::unique_ptr<BusinessAgent> agent;
    MainWindowServices services;
    ControlRegistry controls;
    std::unique_ptr<KnowledgePanel> pane;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// The baseline: a plain tree with the 5,000 titles in their 50 folders, expanded.
void PlainFill() {
    QTreeWidget plain;
    for (int f = 0; f < kFolders; ++f) {
        auto* folder =
            new QTreeWidgetItem(&plain, {QString::fromUtf8("目录") + QString::number(f)});
        for (int i = 0; i < kEntries / kFolders; ++i)
            new QTreeWidgetItem(folder, {QString::fromUtf8("标题") + QString::number(i)});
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
        scene.pane->SearchBox()->setText(QString::fromUtf8(longer ? "标题1" : "标题12"));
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
        input.setPlainText(QString::fromUtf8(longer ? "标题1" : "标题12"));
        longer = !longer;
    });
    ReplyCompleter::SetWanted(false);
}
BENCHMARK(BM_SuggestionKeystrokeOverPlainTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
