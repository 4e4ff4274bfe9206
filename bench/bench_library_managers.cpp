// The FAQ and link manager with 5,000 entries in each of its three libraries: opening the
// window beside a plain tree filled with the same 15,000 titles, a drag and drop move of
// an entry in a 5,000-entry tree beside moving one item of a plain tree, and the change
// test (working copy against baseline) beside writing the document once; ratios measured
// in the same run, each side's time per call beside them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "BenchQtEnvironment.h"
#include "BenchRatio.h"
#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/PersonFAQ.h"
#include "session/BusinessAgent.h"
#include "ui/knowledge/TFAQUrlMgrForm.h"

using namespace Kestrum::Velquin;
using Kestrum::Bench::Ratio;

namespace {

constexpr int kEntries = 5000;
constexpr int kFolders = 50;

// 50 folders of 100 entries each, with Chinese titles and answers of a line or two.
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
    }
    std::unique_ptr<BusinessAgent> agent;
};

// Lives as long as the program, as the application object does: its windows destroyed by
// the exit handlers, after Qt's own thread storage is gone, would crash the exit.
Scene& TheScene() {
    static Scene* scene = new Scene;
    return *scene;
}

void BM_ManagerOpenOverPlainTrees(benchmark::State& state) {
    Scene& scene = TheScene();
    std::unique_ptr<TFAQUrlMgrForm> form;
    std::unique_ptr<QTreeWidget> plain;
    Ratio(
        state,
        [&] {
            plain = std::make_unique<QTreeWidget>();
            for (int t = 0; t < 3; ++t)
                for (int f = 0; f < kFolders; ++f) {
                    auto* folder = new QTreeWidgetItem(plain.get(), {QString::number(f)});
                    for (int i = 0; i < kEntries / kFolders; ++i)
                        new QTreeWidgetItem(folder,
                                            {QString::fromUtf8("标题") + QString::number(i)});
                }
            plain->expandAll();
        },
        [&] { form = std::make_unique<TFAQUrlMgrForm>(*scene.agent, 0); },
        [&] {
            form.reset();
            plain.reset();
        });
}
BENCHMARK(BM_ManagerOpenOverPlainTrees)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DropMoveOverPlainMove(benchmark::State& state) {
    Scene& scene = TheScene();
    TFAQUrlMgrForm form(*scene.agent, 0);
    LibraryPage<FAQ>* page = form.CompanyPage();
    QTreeWidget* tree = page->Tree();
    QTreeWidgetItem* first = tree->topLevelItem(0);
    QTreeWidgetItem* last = tree->topLevelItem(tree->topLevelItemCount() - 1);
    QTreeWidgetItem* entry = first->child(first->childCount() - 1);
    QTreeWidget plain;
    auto* a = new QTreeWidgetItem(&plain, {"a"});
    auto* b = new QTreeWidgetItem(&plain, {"b"});
    for (int i = 0; i < kEntries / 2; ++i) {
        new QTreeWidgetItem(a, {QString::number(i)});
        new QTreeWidgetItem(b, {QString::number(i)});
    }
    plain.expandAll();
    QTreeWidgetItem* moved = a->child(0);
    bool there = false;
    bool plainThere = false;
    Ratio(
        state,
        [&] {
            QTreeWidgetItem* from = plainThere ? b : a;
            QTreeWidgetItem* to = plainThere ? a : b;
            to->addChild(from->takeChild(from->indexOfChild(moved)));
            plain.setCurrentItem(moved);
            plainThere = !plainThere;
        },
        [&] {
            // The entry goes to the last folder and back to the first, in turn.
            page->DropOn(entry, there ? first : last, {});
            there = !there;
        });
}
BENCHMARK(BM_DropMoveOverPlainMove)->Unit(benchmark::kMicrosecond);

void BM_ChangeTestOverWriting(benchmark::State& state) {
    Scene& scene = TheScene();
    FaqEditor editor(scene.agent->FAQLibrary.get(), EditorTexts::ForFaq("常用语"));
    editor.SetContent(*editor.Working().roots[0]->subDirs.back()->items.back(), "changed");
    bool changed = false;
    size_t written = 0;
    Ratio(
        state, [&] { written += editor.Working().GetXml().size(); },
        [&] { changed = editor.Changed(); });
    benchmark::DoNotOptimize(changed);
    benchmark::DoNotOptimize(written);
}
BENCHMARK(BM_ChangeTestOverWriting)->Unit(benchmark::kMillisecond);

}  // namespace
