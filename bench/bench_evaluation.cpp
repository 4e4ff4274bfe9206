// The evaluation window with a 2,000-subject list and a chat of 1,000 lines: opening it on
// a waiting record beside filling a plain tree with the same 2,000 titles and a plain text
// box with the chat's text, and ticking one subject (the ticked list and subject text made
// again) beside ticking an item of a plain tree; ratios measured in the same run, each
// side's time per call beside them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "BenchQtEnvironment.h"
#include "BenchRatio.h"
#include "crm/Subject.h"
#include "crm/TCRMManager.h"
#include "session/Activity.h"
#include "session/BusinessAgent.h"
#include "session/SessionLists.h"
#include "session/Visitor.h"
#include "ui/evaluation/EvaluationWindow.h"
#include "ui/records/SubjectTreeView.h"

using namespace Kestrum::Velquin;
using Kestrum::Bench::Ratio;

namespace {

constexpr int kSubjects = 2000;
constexpr int kFolders = 40;
constexpr int kLines = 1000;

std::string SubjectList() {
    std::string xml = "<content><msg tp='836' tm='0'>";
    for (int f = 0; f < kFolders; ++f) {
        xml += "<dir na='目录" + std::to_string(f) + "'>";
        for (int i = 0; i < kSubjects / kFolders; ++i) {
            const std::string n = std::to_string(f * 1000 + i);
            xml += "<subject id='" + n + "' oid='1'>主题" + n + "</subject>";
        }
        xml += "</dir>";
    }
    return xml + "</msg></content>";
}

struct Scene {
    Scene() {
        Bench::OffscreenEnvironment();
        agent = std::make_unique<BusinessAgent>();
        Visitor* v = agent->AddVisitor("v1");
        v->SetCardName("张三");
        auto* chat = agent->AddActivity(std::make_unique<ChattingActivity>(
            1'700'000'000'000, v, agent->GetOwnOperator(), false, true));
        chat->RecordID = "r1";
        v->CurChat = chat;
        v->SetRecordID("r1");
        for (int i = 0; i < kLines; ++i)
            chat->AddLine(1'700'000'000'000 + i * 1000LL, ChattingActivity::kMessage,
                          i % 2 ? ChattingActivity::kFromOperator : ChattingActivity::kFromVisitor,
                          "您好，请问这件商品什么时候可以发货？第" + std::to_string(i) + "行");
        record = agent->WaitingEvaluations.Add("v1", "r1", "ck1", "张三", "", 5, "", "", false);
        TCRMManager::GetInstance().SubjectXml = SubjectList();
        model.Restore(TCRMManager::GetInstance().SubjectXml);
        text = QString::fromStdString(chat->ToHtml());
    }
    std::unique_ptr<BusinessAgent> agent;
    TWaitForEvalue* record = nullptr;
    Subject model;
    QString text;
};

// Lives as long as the program, as the application object does: its windows destroyed by
// the exit handlers, after Qt's own thread storage is gone, would crash the exit.
Scene& TheScene() {
    static Scene* scene = new Scene;
    return *scene;
}

void BM_WindowOpenOverPlainTree(benchmark::State& state) {
    Scene& scene = TheScene();
    std::unique_ptr<EvaluationWindow> window;
    std::unique_ptr<QTreeWidget> plain;
    std::unique_ptr<QPlainTextEdit> box;
    Ratio(
        state,
        [&] {
            plain = std::make_unique<QTreeWidget>();
            for (int f = 0; f < kFolders; ++f) {
                auto* folder = new QTreeWidgetItem(plain.get(), {QString::number(f)});
                for (int i = 0; i < kSubjects / kFolders; ++i) {
                    auto* item = new QTreeWidgetItem(folder, {QString::number(i)});
                    item->setCheckState(0, Qt::Unchecked);
                }
            }
            box = std::make_unique<QPlainTextEdit>();
            box->setPlainText(scene.text);
            plain.reset();
            box.reset();
        },
        [&] {
            window = std::make_unique<EvaluationWindow>(*scene.agent, TCRMManager::GetInstance());
            window->SetModelSource([&scene] { return &scene.model; });
            window->ShowEvaluation(scene.record);
            window->close();
            window.reset();
        });
}
BENCHMARK(BM_WindowOpenOverPlainTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TickOverPlainTick(benchmark::State& state) {
    Scene& scene = TheScene();
    EvaluationWindow window(*scene.agent, TCRMManager::GetInstance());
    window.SetModelSource([&scene] { return &scene.model; });
    window.ShowEvaluation(scene.record);
    QTreeWidgetItem* subject = window.Tree()->FindNodeByPath("目录20/主题20010");
    QTreeWidget plain;
    auto* folder = new QTreeWidgetItem(&plain, {"f"});
    auto* item = new QTreeWidgetItem(folder, {"i"});
    item->setCheckState(0, Qt::Unchecked);
    bool on = false;
    bool plainOn = false;
    Ratio(
        state,
        [&] {
            plainOn = !plainOn;
            item->setCheckState(0, plainOn ? Qt::Checked : Qt::Unchecked);
        },
        [&] {
            on = !on;
            subject->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        });
    window.close();
}
BENCHMARK(BM_TickOverPlainTick)->Unit(benchmark::kMicrosecond);

}  // namespace
