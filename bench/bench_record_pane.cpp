// The record pane with a 500-chat related list: the list arriving (the rows made, the page
// label written) beside filling a plain two-column list with the same 500 prepared rows,
// and a click on a row whose record is held (the record view filled) beside selecting a row
// of a plain list and writing the same labels; ratios measured in the same run, each
// side's time per call beside them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "BenchQtEnvironment.h"
#include "BenchRatio.h"
#include "crm/RecordTexts.h"
#include "crm/TCRMManager.h"
#include "session/BusinessAgent.h"
#include "session/Visitor.h"
#include "ui/NullWindowServices.h"
#include "ui/records/RecordPaneWidget.h"
#include "ui/records/RelatedChatsForm.h"

using namespace Kestrum::Velquin;
using Kestrum::Bench::Ratio;

namespace {

constexpr int kChats = 500;

struct Scene {
    Scene() {
        Bench::OffscreenEnvironment();
        agent = std::make_unique<BusinessAgent>();
        v = agent->AddVisitor("v1");
        v->Ckid = "ck1";
        ContactDetail card;
        card.ContactId = "card-1";
        v->SetCard(card);
        for (int i = 0; i < kChats; ++i) {
            ChatDesc desc;
            desc.ChatId = "chat-" + std::to_string(i);
            desc.ContactId = "card-1";
            desc.Area = "广东深圳市" + std::to_string(i);
            desc.CreateTime = UnixDateTimeHelper::MsToDateTime(1700000000000 + i * 60000LL);
            chats.push_back(desc);
            ChatDetail record;
            record.ChatId = desc.ChatId;
            record.Comment = "客户询问价格，已回复。" + std::to_string(i);
            record.Subject = "12#####售前/价格";
            record.Grade = i % 4;
            record.IP = "10.0.0." + std::to_string(i % 250);
            record.Area = desc.Area;
            record.Referrer = "http://search.example/?q=" + std::to_string(i);
            record.Keyword = "价格";
            record.PickTime = desc.CreateTime;
            v->EditDetails().ChatDetails[desc.ChatId] = record;
        }
        v->SetChatDescs(chats);
        v->EditDetails().ChatDescTotal = kChats;
        v->EditDetails().ChatDescPageCount = 1;
        agent->SetCurVisitor(v);
        pane = std::make_unique<RecordPaneWidget>(*agent, manager, services);
        pane->History()->BindEvents();
        for (const ChatDesc& desc : chats)
            rows.push_back({QString::fromStdString(RecordTimeText(desc.CreateTime)),
                            QString::fromStdString(desc.Area)});
    }
    TCRMManager manager;
    Test::NullWindowServices services;
    std::unique_ptr<BusinessAgent> agent;
    Visitor* v = nullptr;
    std::vector<ChatDesc> chats;
    std::vector<QStringList> rows;
    std::unique_ptr<RecordPaneWidget> pane;
};

// Lives as long as the program, as the application object does: its windows destroyed by
// the exit handlers, after Qt's own thread storage is gone, would crash the exit.
Scene& TheScene() {
    static Scene* scene = new Scene;
    return *scene;
}

void BM_RelatedListOverPlainList(benchmark::State& state) {
    Scene& scene = TheScene();
    QTreeWidget plain;
    plain.setColumnCount(2);
    QLabel label;
    Ratio(
        state,
        [&] {
            plain.clear();
            for (const QStringList& row : scene.rows) new QTreeWidgetItem(&plain, row);
            label.setText(QString::fromUtf8("第1/1页"));
        },
        [&] { scene.manager.OnListChatDone.Raise(kChats, 1, 0, "v1", scene.chats); });
}
BENCHMARK(BM_RelatedListOverPlainList)->Unit(benchmark::kMillisecond);

void BM_RowClickOverPlainSelection(benchmark::State& state) {
    Scene& scene = TheScene();
    // The rows hold their records, as after they were once fetched.
    scene.pane->ShowStoredChats(scene.v);
    scene.pane->FillRelatedChatList();
    auto* list = scene.pane->findChild<QTreeWidget*>("ListViewChat");
    QTreeWidget plain;
    plain.setColumnCount(2);
    for (const QStringList& row : scene.rows) new QTreeWidgetItem(&plain, row);
    std::vector<std::unique_ptr<QLabel>> labels;
    for (int i = 0; i < 8; ++i) labels.push_back(std::make_unique<QLabel>());
    int plainRow = 0;
    int paneRow = 0;
    Ratio(
        state,
        [&] {
            plain.setCurrentItem(plain.topLevelItem(plainRow));
            const ChatDetail& r = scene.v->Details().ChatDetails.at(scene.chats[plainRow].ChatId);
            for (const auto& l : labels) l->setText(QString::fromStdString(r.Comment));
            plainRow = (plainRow + 7) % kChats;
        },
        [&] {
            list->setCurrentItem(list->topLevelItem(paneRow));
            paneRow = (paneRow + 7) % kChats;
        });
}
BENCHMARK(BM_RowClickOverPlainSelection)->Unit(benchmark::kMicrosecond);

}  // namespace
