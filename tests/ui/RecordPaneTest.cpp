// The record pane against the simulated record server: the related chats page by page,
// the record view and its saving, adding chats and changing or removing their owner, the
// subject list, the visitor's details, orders and tracing, rights and leaving the tabs, and
// a change of the card across clicks on the rows of the visitor list.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "RecordTestSupport.h"
#include "config/ConfigModule.h"
#include "config/FilterConfig.h"
#include "crm/ChatTranscript.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "session/SessionEvents.h"
#include "session/SessionRecordView.h"
#include "session/Visitor.h"
#include "support/TestSupport.h"
#include "ui/NullWindowServices.h"
#include "ui/frame/PaneSeams.h"
#include "ui/main/CurrentVisitorChange.h"
#include "ui/main/visitors/VisitorFilterModel.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/records/ContactCardForm.h"
#include "ui/records/RecordPaneWidget.h"
#include "ui/records/RelatedChatsForm.h"
#include "ui/records/SubjectTreeView.h"
#include "ui/records/VisitorDetailsView.h"
#include "ui/util/WebPageOpener.h"
#include "ui/widgets/FormUi.h"
#include "util/SharedState.h"

namespace Kestrum::Velquin {
namespace {

using Strings = std::vector<std::string>;
using Sim::SimRecords;

std::string ToStd(const QString& text) {
    return text.toStdString();
}

struct RecordingServices : Test::NullWindowServices {
    void LoadChatSubject(Visitor* visitor) override { loaded.push_back(visitor); }
    void ShowStatusText(const std::string& text) override { statuses.push_back(text); }
    bool IsSubjectPanelOpen() const override { return panelOpen; }
    void ShowChatSubjectsTwoLevel() override { ++chatTreeTwoLevel; }
    std::vector<Visitor*> loaded;
    std::vector<std::string> statuses;
    bool panelOpen = false;
    int chatTreeTwoLevel = 0;
};

class RecordPaneTest : public Kestrum::Test::RecordSessionTest {
protected:
    void SetUp() override {
        RecordSessionTest::SetUp();
        SubjectTreeView::ResetAddressRequests();
        pane = std::make_unique<RecordPaneWidget>(*agent, manager, services);
        pane->Bind(agent->Events());
    }
    void TearDown() override {
        pane.reset();
        RecordSessionTest::TearDown();
        WebPageOpener::SetOpener({});
    }
    template <class W>
    W* Find(const char* name) {
        return Kestrum::Test::Child<W>(*pane, name);
    }
    QTreeWidget* List() { return Find<QTreeWidget>("ListViewChat"); }
    std::string Label(const char* name) { return ToStd(Find<QLabel>(name)->text()); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    QAction* MenuAction(const char* menu, const char* action) {
        for (QAction* a : Find<QMenu>(menu)->actions())
            if (a->objectName() == QLatin1String(action)) return a;
        ADD_FAILURE() << menu << " " << action;
        return nullptr;
    }
    RelatedChatsForm& History() { return *pane->History(); }
    // Opens the related-chat tab, which asks for the visitor's card and chats once.
    void OpenHistory(size_t rows) {
        pane->ActivityTabs()->setCurrentIndex(1);
        ASSERT_TRUE(WaitFor([&] {
            return sim.CountCmd(336) >= 1 &&
                   static_cast<size_t>(List()->topLevelItemCount()) == rows;
        }));
        ASSERT_TRUE(WaitFor([&] { return v->Card().ContactId == "sim-card-1"; }));
        QTest::qWait(50);
        History().UpdateActions();
    }
    // Selects a row and waits for its record.
    void Select(int row) {
        List()->setCurrentItem(List()->topLevelItem(row));
        const std::string chatId = History().Entries()[static_cast<size_t>(row)].desc.ChatId;
        ASSERT_TRUE(WaitFor([&] {
            return v->Details().ChatDetails.count(chatId) &&
                   Find<QLineEdit>("LabeledEditChatID")->text() == QString::fromStdString(chatId);
        }));
    }
    std::vector<std::string> RowChatIds() {
        std::vector<std::string> ids;
        for (const HistoryChat& e : History().Entries()) ids.push_back(e.desc.ChatId);
        return ids;
    }
    std::string Body(int cmd, size_t index, const char* field) {
        const auto bodies = Bodies(cmd);
        return index < bodies.size() ? SimRecords::FormValue(bodies[index], field) : "<none>";
    }

    RecordingServices services;
    std::unique_ptr<RecordPaneWidget> pane;
};

TEST_F(RecordPaneTest, RelatedChatsComePageByPage) {
    sim.Records().SetVisitorChats("v1", {});
    OpenHistory(0);
    EXPECT_EQ(Bodies(334)[0], "action=1&cookieid=ck1&visitorid=v1&");
    EXPECT_EQ(Bodies(336)[0], "action=1&cookieid=ck1&pagenumber=0&visitorid=v1&");
    EXPECT_EQ(Label("LabelPage"), "第0/0页");
    EXPECT_FALSE(Button("Button11")->isEnabled());
    EXPECT_FALSE(Button("Button10")->isEnabled());

    sim.Records().SetVisitorChats("v1", {"sim-chat-1", "sim-chat-2", "sim-chat-3"});
    MenuAction("PopupMenuRelateChatAdvance2", "MenuItem4")->trigger();
    ASSERT_TRUE(WaitFor([&] { return List()->topLevelItemCount() == 2; }));
    EXPECT_EQ(Label("LabelPage"), "第1/2页");
    EXPECT_EQ(RowChatIds(), (Strings{"sim-chat-1", "sim-chat-2"}));
    EXPECT_EQ(ToStd(List()->topLevelItem(0)->text(0)), "2023-11-15 07:13");
    EXPECT_EQ(ToStd(List()->topLevelItem(0)->text(1)), "广东深圳市");
    EXPECT_FALSE(Button("Button11")->isEnabled());
    ASSERT_TRUE(Button("Button10")->isEnabled());

    Button("Button10")->click();
    ASSERT_TRUE(WaitFor([&] { return List()->topLevelItemCount() == 1; }));
    EXPECT_EQ(Body(336, 2, "pagenumber"), "1");
    EXPECT_EQ(Label("LabelPage"), "第2/2页");
    EXPECT_EQ(RowChatIds(), Strings{"sim-chat-3"});
    EXPECT_TRUE(Button("Button11")->isEnabled());
    EXPECT_FALSE(Button("Button10")->isEnabled());
    Button("Button11")->click();
    ASSERT_TRUE(WaitFor([&] { return List()->topLevelItemCount() == 2; }));
    EXPECT_EQ(Body(336, 3, "pagenumber"), "0");

    // A list for another visitor is not shown.
    manager.OnListChatDone.Raise(9, 9, 0, "v2", {});
    EXPECT_EQ(List()->topLevelItemCount(), 2);
}

TEST_F(RecordPaneTest, ARowFetchesItsRecordOnSelectionAndShowsHostileTextAsText) {
    const std::string markup = "<img src=x onerror=alert(1)><b>粗</b>";
    SimRecords::Chat chat;
    chat.area = "中国|" + markup + "|" + std::string(5000, 'a');
    chat.comment = "<script>alert(2)</script>";
    chat.grade = 5;  // never graded
    chat.content = "<chat><l who='visitor'>&lt;b&gt;hi&lt;/b&gt;</l></chat>";
    sim.Records().PutChat("sim-chat-1", chat);
    OpenHistory(2);
    // Nothing selected: the record view is empty and cannot be used.
    EXPECT_FALSE(Find<QWidget>("Panel28")->isEnabled());
    EXPECT_FALSE(Find<QWidget>("Panel29")->isEnabled());

    sim.Records().SetReply(336, 2, Sim::RecordReply::Silent, 1);
    List()->setCurrentItem(List()->topLevelItem(0));
    ASSERT_TRUE(WaitFor([&] { return sim.RequestsFor(336).size() == 2; }));
    EXPECT_EQ(Body(336, 1, "msgid"), "sim-chat-1");
    EXPECT_EQ(ToStd(List()->topLevelItem(0)->text(1)), "正在获取...");
    EXPECT_EQ(services.statuses, Strings{"正在获取历史对话详细信息..."});
    EXPECT_TRUE(Find<QWidget>("Panel28")->isEnabled());
    sim.Records().ReleaseSilent();
    ASSERT_TRUE(WaitFor([&] { return Label("LabelIP") == "127.0.0.1"; }));
    EXPECT_EQ(services.statuses.back(), "已获取历史对话详细信息");

    const std::string area = markup + std::string(5000, 'a');
    EXPECT_EQ(Label("LabelArea"), area);
    EXPECT_EQ(Find<QLabel>("LabelArea")->textFormat(), Qt::PlainText);
    EXPECT_EQ(ToStd(List()->topLevelItem(0)->text(1)), area);
    EXPECT_EQ(ToStd(Find<QPlainTextEdit>("MemoChatMemo")->toPlainText()), chat.comment);
    EXPECT_EQ(Label("LabelPickTime"), "2023-11-15 06:13");
    EXPECT_EQ(Label("LabelEndTime"), "2023-11-15 06:23");
    EXPECT_EQ(Find<QComboBox>("ComboBoxValue")->currentIndex(), -1);
    EXPECT_EQ(ToStd(Find<QLineEdit>("LabeledEditChatID")->text()), "sim-chat-1");
    // The record is held now: selecting the row again asks for nothing.
    List()->setCurrentItem(List()->topLevelItem(1));
    ASSERT_TRUE(WaitFor([&] { return sim.RequestsFor(336).size() == 3; }));
    List()->setCurrentItem(List()->topLevelItem(0));
    QTest::qWait(100);
    EXPECT_EQ(sim.RequestsFor(336).size(), 3u);
    EXPECT_EQ(Label("LabelArea"), area);
    EXPECT_EQ(services.statuses.back(), "就绪");
    // A record that arrives for a row not selected says nothing.
    const size_t said = services.statuses.size();
    ChatDetail other;
    other.ChatId = History().Entries()[1].desc.ChatId;
    manager.OnGetChatDetailDone.Raise(other);
    EXPECT_EQ(services.statuses.size(), said);
}

// A click on the last row while it is only partly in view scrolls it into view: the row
// clicked is the one highlighted, its record is asked for and shown, and the same holds for
// the row clicked next.
TEST_F(RecordPaneTest, AClickOnAPartlyVisibleLastRowShowsThatRowsChat) {
    Strings ids;
    for (int i = 1; i <= 6; ++i) {
        ids.push_back("sim-chat-" + std::to_string(i));
        if (i > 3) sim.Records().PutChat(ids.back(), SimRecords::Chat());
    }
    sim.Records().SetPageSizes(6, 10);
    sim.Records().SetVisitorChats("v1", ids);
    pane->resize(480, 1000);
    pane->show();
    OpenHistory(6);
    Select(0);
    QTreeWidget* list = List();
    const int rowHeight = list->visualItemRect(list->topLevelItem(0)).height();
    ASSERT_GT(rowHeight, 0);
    list->setFixedHeight(list->header()->height() + rowHeight * 11 / 2 + 2 * list->frameWidth());
    QTest::qWait(50);
    const int bottom = list->viewport()->height();
    const QRect last = list->visualItemRect(list->topLevelItem(5));
    ASSERT_LT(last.top(), bottom);
    ASSERT_GT(last.bottom(), bottom) << "the last row shows only in part";

    auto clickRow = [&](int row) {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        const QPoint at(rect.left() + 5, (rect.top() + std::min(rect.bottom(), bottom - 1)) / 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    auto asked = [&](const std::string& chatId) {
        for (const std::string& body : Bodies(336))
            if (SimRecords::FormValue(body, "msgid") == chatId) return true;
        return false;
    };
    for (int row : {5, 4}) {
        SCOPED_TRACE(row);
        clickRow(row);
        const std::string chatId = ids[static_cast<size_t>(row)];
        ASSERT_TRUE(WaitFor([&] {
            return asked(chatId) &&
                   Find<QLineEdit>("LabeledEditChatID")->text() == QString::fromStdString(chatId);
        }));
        // Past the double-click time the list has scrolled the row into view.
        QTest::qWait(QApplication::doubleClickInterval() + 150);
        const QList<QTreeWidgetItem*> selected = list->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.front(), list->topLevelItem(row));
        EXPECT_EQ(ToStd(Find<QLineEdit>("LabeledEditChatID")->text()), chatId);
    }
}

// Closing the pane, as the console's exit does, does not wait for the server's stylesheet
// while it shapes the shown chat, even where no limit reaches the transform: contains() of
// a long text that nearly matches at every place of a longer one runs for half a minute
// inside libxml2.
TEST_F(RecordPaneTest, ClosingThePaneDoesNotWaitForTheStylesheetShapingTheShownChat) {
    sim.ServeFile(SimRecords::kStylesheetPath, "text/xsl",
                  "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                  "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
                  "match=\"/\"><p><xsl:value-of select=\"contains(chat/l[1], chat/l[2])\"/>"
                  "</p></xsl:template></xsl:stylesheet>");
    SimRecords::Chat chat;
    chat.content = "<chat><l>" + std::string(300000, 'a') + "</l><l>" + std::string(110000, 'a') +
                   "b</l></chat>";
    sim.Records().PutChat("sim-chat-1", chat);
    OpenHistory(2);
    Select(0);
    ASSERT_TRUE(WaitFor([&] { return manager.Stylesheets.Find(sim.BaseUrl()) != nullptr; }));
    // The transform is under way.
    QTest::qWait(500);
    const auto start = std::chrono::steady_clock::now();
    pane.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The transform left running holds the process's transform gate for a while yet; the
    // next tests get a gate of their own, so their chats are shaped.
    TranscriptTransformGate::ReplaceProcess(std::make_shared<TranscriptTransformGate>());
}

TEST_F(RecordPaneTest, SavingARecordSendsTheHeldRecordWithTheEdits) {
    OpenHistory(2);
    Select(0);
    QPushButton* save = Button("Button16");
    EXPECT_FALSE(save->isEnabled());
    auto* memo = Find<QPlainTextEdit>("MemoChatMemo");
    memo->setPlainText("要回访");
    EXPECT_TRUE(save->isEnabled());
    memo->setPlainText("");
    EXPECT_FALSE(save->isEnabled());
    // The grade alone is a change worth saving.
    Find<QComboBox>("ComboBoxValue")->setCurrentIndex(3);
    ASSERT_TRUE(save->isEnabled());

    sim.Records().SetReply(335, 1, Sim::RecordReply::Zero, 1);
    save->click();
    ASSERT_TRUE(WaitFor([&] { return !dialogs->asked.empty(); }));
    EXPECT_EQ(Boxes(), Strings{"保存修改对话信息失败，请重试！"});
    EXPECT_TRUE(save->isEnabled());  // the edits stay for another try

    save->click();
    ASSERT_TRUE(WaitFor([&] { return v->EditDetails().ChatDetails["sim-chat-1"].Grade == 3; }));
    EXPECT_EQ(Body(335, 1, "msgid"), "sim-chat-1");
    EXPECT_EQ(Body(335, 1, "grade"), "3");
    // The owner and the subjects (not in the tree, which has no list yet) go back as held.
    EXPECT_EQ(Body(335, 1, "contactid"), "sim-card-1");
    EXPECT_EQ(Body(335, 1, "subject"), "12#####售前/价格");
    EXPECT_EQ(sim.Records().GetChat("sim-chat-1").grade, 3);
    QTest::qWait(50);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(History().Entries()[0].record.Grade, 3);

    // Leaving the tab with edits asks; "No" puts the held record back.
    memo->setPlainText("未保存");
    dialogs->answer = Platform::Box::kIdNo;
    pane->ActivityTabs()->setCurrentIndex(2);
    EXPECT_EQ(dialogs->shown.back().text, "当前访客相关对话信息已被修改，是否保存？");
    EXPECT_EQ(ToStd(memo->toPlainText()), "");
    QTest::qWait(100);
    EXPECT_EQ(sim.CountCmd(335), 2u) << "\"No\" saves nothing";
}

TEST_F(RecordPaneTest, AddingChatsAndChangingOrRemovingTheirOwner) {
    OpenHistory(2);
    // "添加对话": each chat picked goes out as one command and comes back as one row.
    ChatDetail third;
    third.ChatId = "sim-chat-3";
    History().SetChatPicker([&](const Visitor& visitor) {
        EXPECT_EQ(visitor.ID, "v1");
        return std::vector<ChatDetail>{third};
    });
    MenuAction("PopupMenuRelateChatAdvance2", "MenuItem5")->trigger();
    ASSERT_TRUE(WaitFor([&] { return List()->topLevelItemCount() == 3; }));
    EXPECT_EQ(Body(335, 0, "msgid"), "sim-chat-3");
    EXPECT_EQ(RowChatIds(), (Strings{"sim-chat-1", "sim-chat-2", "sim-chat-3"}));
    EXPECT_EQ(Label("LabelPage"), "第1/2页");

    // A cancelled card search sends nothing.
    Select(0);
    History().SetOwnerPicker([](const Visitor&) { return std::optional<ContactDetail>(); });
    MenuAction("PopupMenu1", "ActionRelateChatRelate2Card")->trigger();
    EXPECT_EQ(sim.CountCmd(335), 1u);

    ContactDetail other;
    other.ContactId = "sim-card-2";
    History().SetOwnerPicker([&](const Visitor&) { return std::optional<ContactDetail>(other); });
    MenuAction("PopupMenuRelateChatAdvance", "ActionRelateChatRelate2Card")->trigger();
    ASSERT_TRUE(WaitFor([&] { return List()->topLevelItemCount() == 2; }));
    EXPECT_EQ(Body(335, 1, "msgid"), "sim-chat-1");
    EXPECT_EQ(Body(335, 1, "newcontactid"), "sim-card-2");
    EXPECT_EQ(sim.Records().GetChat("sim-chat-1").contactId, "sim-card-2");
    EXPECT_EQ(RowChatIds(), (Strings{"sim-chat-2", "sim-chat-3"}));

    // Removing the owner of the first row asks first, then removes exactly that row.
    Select(0);
    MenuAction("PopupMenu1", "ActionRelateChatDeleteRelation")->trigger();
    ASSERT_EQ(dialogs->asked.back().text, "您确定要撤销此对话的所有者吗？");
    ASSERT_TRUE(dialogs->AnswerNext(Platform::Box::kIdNo));
    EXPECT_EQ(sim.CountCmd(335), 2u);
    MenuAction("PopupMenu1", "ActionRelateChatDeleteRelation")->trigger();
    ASSERT_TRUE(dialogs->AnswerNext(Platform::Box::kIdYes));
    ASSERT_TRUE(WaitFor([&] { return List()->topLevelItemCount() == 1; }));
    EXPECT_EQ(Body(335, 2, "msgid"), "sim-chat-2");
    EXPECT_EQ(RowChatIds(), Strings{"sim-chat-3"});

    // A refusal is shown and changes nothing.
    Select(0);
    sim.Records().SetReply(335, 3, Sim::RecordReply::Zero, 1);
    MenuAction("PopupMenu1", "ActionRelateChatDeleteRelation")->trigger();
    ASSERT_TRUE(dialogs->AnswerNext(Platform::Box::kIdYes));
    ASSERT_TRUE(
        WaitFor([&] { return dialogs->asked.back().text == "无法撤消对话所有者，请重试！"; }));
    EXPECT_EQ(RowChatIds(), Strings{"sim-chat-3"});

    // Without a card the visitor can neither add chats nor change owners.
    {
        ContactDetail card = v->Card();
        card.ContactId = "-1";
        v->SetCard(card);
    }
    History().UpdateActions();
    EXPECT_FALSE(MenuAction("PopupMenuRelateChatAdvance2", "MenuItem5")->isEnabled());
    EXPECT_FALSE(MenuAction("PopupMenu1", "ActionRelateChatRelate2Card")->isEnabled());
    EXPECT_FALSE(MenuAction("PopupMenu1", "ActionRelateChatDeleteRelation")->isEnabled());
}

TEST_F(RecordPaneTest, ASubjectListRebuildsEveryTreeAndKeepsTheTicks) {
    SubjectTreeView chatPaneTree;
    OpenHistory(2);
    manager.ListChatSubject();
    ASSERT_TRUE(
        WaitFor([&] { return agent->SubjectModel && chatPaneTree.topLevelItemCount() > 0; }));
    SubjectTreeView* tree = History().SubjectTree();
    ASSERT_NE(tree->FindNodeByPath("售前/价格"), nullptr);
    EXPECT_EQ(services.loaded, std::vector<Visitor*>{v});

    // The held record's subject is ticked, and shown in the subject grid.
    Select(0);
    EXPECT_EQ(tree->CheckedText(), "12#####售前/价格");
    auto* grid = Find<QListWidget>("AdvColumnGrid2");
    ASSERT_EQ(grid->count(), 1);
    EXPECT_EQ(ToStd(grid->item(0)->text()), "售前/价格");
    EXPECT_FALSE(Button("Button16")->isEnabled());

    // Ticks in progress survive a new list, in the record pane and elsewhere.
    tree->FindNodeByPath("其它")->setCheckState(0, Qt::Checked);
    chatPaneTree.CheckByText("21#####售后/退换");
    EXPECT_TRUE(Button("Button16")->isEnabled());
    EXPECT_EQ(grid->count(), 2);
    manager.ListChatSubject();
    ASSERT_TRUE(WaitFor([&] { return services.loaded.size() == 2; }));
    EXPECT_TRUE(SameSubjects(tree->CheckedText(), "12#####售前/价格a.,_,.~b13#####其它"));
    EXPECT_EQ(chatPaneTree.CheckedText(), "21#####售后/退换");
    EXPECT_TRUE(Button("Button16")->isEnabled());
}

// A new subject list shows both subject trees of the window on two levels, as their buttons
// say, unless the operator is evaluating in the subject panel.
TEST_F(RecordPaneTest, ANewSubjectListShowsTheTreesOnTwoLevelsWhileThePanelIsClosed) {
    OpenHistory(2);
    SubjectTreeView* tree = History().SubjectTree();
    auto* expand = Find<QToolButton>("ToolButton_ExpandSubject");
    struct Row {
        bool panelOpen;
        int chatTreeTwoLevel;
        const char* caption;
    };
    for (const Row& r : {Row{false, 1, "-"}, Row{true, 1, "+"}}) {
        SCOPED_TRACE(r.panelOpen);
        expand->setText(QStringLiteral("+"));
        services.panelOpen = r.panelOpen;
        const size_t lists = services.loaded.size();
        manager.ListChatSubject();
        ASSERT_TRUE(WaitFor([&] { return services.loaded.size() == lists + 1; }));
        EXPECT_EQ(tree->FindNodeByPath("售前")->isExpanded(), !r.panelOpen);
        EXPECT_EQ(ToStd(expand->text()), r.caption);
        EXPECT_EQ(services.chatTreeTwoLevel, r.chatTreeTwoLevel);
    }
    // With a record shown the button folds the whole tree first, then opens all of it.
    Select(0);
    for (const bool open : {false, true, false}) {
        expand->click();
        EXPECT_EQ(ToStd(expand->text()), open ? "-" : "+");
        EXPECT_EQ(tree->FindNodeByPath("售前")->isExpanded(), open);
    }
}

// The card searches of both tabs offer, as creator and updater, the names of every operator
// the session knows.
TEST_F(RecordPaneTest, TheCardSearchesOfferTheNamesOfTheKnownOperators) {
    for (const auto& [id, name] : {std::pair{"op3", "客服丙"}, std::pair{"op2", "客服乙"}}) {
        auto op = std::make_shared<Operator>(id);
        op->Name = name;
        agent->AddOperator(op);
    }
    OpenHistory(2);
    Select(0);
    struct Row {
        const char* way;
        std::function<void()> open;
    };
    for (const Row& r : {Row{"赋予", [&] { pane->Card()->GiveCard(); }},
                         Row{"更改所有者", [&] { History().ChangeOwner(); }}}) {
        SCOPED_TRACE(r.way);
        std::vector<Strings> lists;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            for (const char* name : {"ComboBoxCreator", "ComboBoxUpdater"}) {
                auto* combo = Kestrum::Test::Child<FormUi::PickCombo>(*dialog, name);
                if (!combo) continue;
                combo->Refill();
                Strings items;
                for (int i = 0; i < combo->count(); ++i) items.push_back(ToStd(combo->itemText(i)));
                lists.push_back(items);
            }
            dialog->reject();
        });
        r.open();
        EXPECT_EQ(lists, (std::vector<Strings>(2, Strings{"客服乙", "客服丙"})));
    }
}

// A search is modal, but the visitor list goes on: what the operator picks goes to the
// visitor the search was opened for, even when another one became current meanwhile.
TEST_F(RecordPaneTest, WhatASearchPicksGoesToTheVisitorItWasOpenedFor) {
    Visitor* other = agent->AddVisitor("v2");
    other->ServerUrl = sim.BaseUrl();
    other->Ckid = "ck2";
    OpenHistory(2);
    ContactDetail card;
    card.ContactId = "sim-card-2";
    ChatDetail chat;
    chat.ChatId = "sim-chat-3";
    auto switchAway = [&](const Visitor& visitor) {
        EXPECT_EQ(visitor.ID, "v1");
        agent->SetCurVisitor(other);
    };
    pane->Card()->SetCardPicker([&](const Visitor& visitor) {
        switchAway(visitor);
        return std::optional<ContactDetail>(card);
    });
    History().SetChatPicker([&](const Visitor& visitor) {
        switchAway(visitor);
        return std::vector<ChatDetail>{chat};
    });
    struct Row {
        const char* way;
        std::function<void()> run;
        int cmd;
    };
    for (const Row& r : {Row{"赋予", [&] { pane->Card()->GiveCard(); }, 333},
                         Row{"添加对话", [&] { History().AddChats(); }, 335}}) {
        SCOPED_TRACE(r.way);
        agent->SetCurVisitor(v);
        const size_t sent = Bodies(r.cmd).size();
        r.run();
        ASSERT_TRUE(WaitFor([&] { return Bodies(r.cmd).size() == sent + 1; }));
        EXPECT_EQ(SimRecords::FormValue(Bodies(r.cmd).back(), "cookieid"), "ck1");
    }
}

// The owner menus of the related chats show only while the visitor grid shows visitor
// rows, whatever the session holds behind its filter.
TEST_F(RecordPaneTest, TheOwnerMenusFollowTheRowsOfTheVisitorGrid) {
    OpenHistory(2);
    for (int rows : {0, 1, 0}) {
        SCOPED_TRACE(rows);
        services.visitorRows = rows;
        pane->RefreshCrmPane();
        for (const char* menu : {"PopupMenu1", "PopupMenuRelateChatAdvance"})
            for (QAction* a : Find<QMenu>(menu)->actions()) EXPECT_EQ(a->isVisible(), rows > 0);
        EXPECT_EQ(MenuAction("PopupMenuRelateChatAdvance2", "MenuItem5")->isEnabled(), rows > 0);
    }
}

// A refresh of the pane enables "添加对话" for an ordinary visitor whose card carries a
// contact ID, "0" included; a trusted customer or a card without an ID leaves it greyed.
TEST_F(RecordPaneTest, AddChatsIsOfferedForAnOrdinaryVisitorWhoseCardHasAnId) {
    OpenHistory(2);
    QAction* addChats = MenuAction("PopupMenuRelateChatAdvance2", "MenuItem5");
    struct Row {
        int kind;
        const char* contactId;
        bool enabled;
    };
    for (const Row& r : {Row{0, "sim-card-1", true}, Row{0, "0", true}, Row{0, "-1", false},
                         Row{0, "", false}, Row{1, "sim-card-1", false}, Row{0, "0", true}}) {
        SCOPED_TRACE(std::to_string(r.kind) + " '" + r.contactId + "'");
        v->Kind = r.kind;
        ContactDetail card = v->Card();
        card.ContactId = r.contactId;
        v->SetCard(card);
        pane->RefreshCrmPane();
        EXPECT_EQ(addChats->isEnabled(), r.enabled);
    }
    // With the ID "0" the card does not pass as a card: the command opens no search.
    bool searched = false;
    History().SetChatPicker([&](const Visitor&) {
        searched = true;
        return std::vector<ChatDetail>();
    });
    addChats->trigger();
    EXPECT_FALSE(searched);
}

TEST_F(RecordPaneTest, DetailsOrdersAndTracingOfAVisitor) {
    const std::string hostile = "<a href='javascript:x'>点</a>" + std::string(5000, 'z');
    v->LoginName = hostile;
    v->EnterTime = -1;
    v->LastLineTime = 1700000000000;
    v->Tms = 3;
    v->EnterUrl = "javascript:alert(1)";
    v->Alias = "<i>首页</i>";
    pane->ShowVisitorDetails(v);
    QTableWidget* profile = pane->Details()->ProfileGrid();
    auto cell = [](QTableWidget* g, int row) { return ToStd(g->item(row, 1)->text()); };
    EXPECT_EQ(cell(profile, 0), hostile);
    EXPECT_EQ(cell(profile, 3), "v1");
    EXPECT_EQ(cell(profile, 7), "3");
    EXPECT_EQ(cell(profile, 10), "");
    EXPECT_EQ(cell(profile, 12), "06:13");
    EXPECT_EQ(cell(profile, 13), "<i>首页</i>");
    std::vector<std::string> opened;
    WebPageOpener::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    emit profile->cellActivated(13, 1);
    EXPECT_TRUE(opened.empty()) << "a script address is no link";
    v->EnterUrl = "https://shop.example/p?a=1";
    pane->ShowVisitorDetails(v);
    emit profile->cellActivated(13, 1);
    EXPECT_EQ(opened, Strings{"https://shop.example/p?a=1"});

    // Orders: one at a time, browsing wraps around both ways.
    using Order = Visitor::OrderRow;
    v->EditDetails().Orders["v1"] = {
        Order{{"DispatchNo", "D1"}, {"OwnerName", "甲"}, {"OwnerPhone", "1"}},
        Order{{"DispatchNo", "D2"}, {"OwnerName", "乙"}},
        Order{{"DispatchNo", "D3"}, {"OrderProdName", hostile}}};
    pane->ShowOrders(v);
    QTableWidget* orders = pane->Details()->OrdersGrid();
    EXPECT_EQ(cell(orders, 0), "D1");
    EXPECT_EQ(cell(orders, 5), "甲 1");
    EXPECT_EQ(Label("Label_CurOrder"), "1");
    EXPECT_EQ(Label("Label_TotalOrder"), "3");
    Button("Button_PreOrder")->click();
    EXPECT_EQ(cell(orders, 0), "D3");
    EXPECT_EQ(cell(orders, 4), hostile);
    EXPECT_EQ(Label("Label_CurOrder"), "3");
    Button("Button_NextOrder")->click();
    EXPECT_EQ(cell(orders, 0), "D1");
    Button("Button_NextOrder")->click();
    EXPECT_EQ(cell(orders, 5), "乙 ");

    // The visitor leaves: browsing clears the grid.
    agent->SetCurVisitor(nullptr);
    v->EditDetails().Orders.clear();
    Button("Button_NextOrder")->click();
    EXPECT_EQ(cell(orders, 0), "");
    EXPECT_EQ(Label("Label_TotalOrder"), "0");
    EXPECT_EQ(Label("Label_CurOrder"), "0");
    EXPECT_FALSE(Button("Button_PreOrder")->isEnabled());
    EXPECT_FALSE(Button("Button_NextOrder")->isEnabled());
    agent->SetCurVisitor(v);

    // Tracing and the computer, from the session's events for the current visitor.
    Visitor::TracingInfo page;
    page.Url = "http://s.example/<x>";
    page.Title = hostile;
    page.Cn = "组";
    page.Time = 1700000000000;
    v->TracingList = {page, page};
    agent->Events().CurTracingListChanged.Raise();
    QTableWidget* tracing = Find<QTableWidget>("AdvColumnGrid_TracingInfo");
    ASSERT_EQ(tracing->rowCount(), 2);
    EXPECT_EQ(ToStd(tracing->item(0, 0)->text()), "06:13");
    EXPECT_EQ(ToStd(tracing->item(1, 1)->text()), hostile);
    EXPECT_EQ(ToStd(tracing->item(1, 2)->text()), "http://s.example/<x>");
    v->EditDetails().Client = {"浏览器:X", "操作系统:Y", "屏幕:Z"};
    agent->Events().ClientInfo.Raise();
    EXPECT_EQ(ToStd(Find<QPlainTextEdit>("Memo_ComputerInfo")->toPlainText()),
              "浏览器:X\n操作系统:Y\n屏幕:Z");
    pane->ClearTracing();
    EXPECT_EQ(tracing->rowCount(), 0);

    // No visitor left to show: the profile and the orders are emptied, the picture and
    // the links with them.
    pane->ShowVisitorDetails(v);
    pane->ShowOrders(v);
    pane->ShowVisitorDetails(nullptr);
    pane->ShowOrders(nullptr);
    for (int row = 0; row < profile->rowCount(); ++row) {
        EXPECT_EQ(cell(profile, row), "") << row;
        EXPECT_TRUE(profile->item(row, 1)->icon().isNull()) << row;
    }
    for (int row = 0; row < orders->rowCount(); ++row) EXPECT_EQ(cell(orders, row), "") << row;
    opened.clear();
    emit profile->cellActivated(13, 1);
    emit orders->cellActivated(4, 1);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Label("Label_TotalOrder"), "0");
    EXPECT_EQ(Label("Label_CurOrder"), "0");
    EXPECT_FALSE(Button("Button_NextOrder")->isEnabled());
}

// A visitor's records (its card and stored chats) are asked for on the first refresh that
// shows it. Besides, while the card tab is in front, an ordinary visitor's card is read on
// every refresh; a trusted visitor's card is not, nor any card on the related-chat tab.
TEST_F(RecordPaneTest, TheCardTabReadsAnOrdinaryVisitorsCardOnEveryRefresh) {
    // The requests of `cmd` naming the visitor (for the card, its reads, action 1).
    auto count = [&](int cmd, const std::string& id) {
        size_t n = 0;
        for (const std::string& body : Bodies(cmd))
            if (SimRecords::FormValue(body, "visitorid") == id &&
                (cmd != 334 || SimRecords::FormValue(body, "action") == "1"))
                ++n;
        return n;
    };
    struct Case {
        const char* name;
        int tab;
        int kind;
        size_t cards;  // after three refreshes
    };
    const Case cases[] = {
        {"card tab, ordinary visitor", 0, 0, 4},
        {"card tab, trusted visitor", 0, 1, 1},
        {"related-chat tab, ordinary visitor", 1, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane->ActivityTabs()->setCurrentIndex(c.tab);
        const std::string id = "x" + std::to_string(++n);
        Visitor* x = agent->AddVisitor(id);
        x->ServerUrl = sim.BaseUrl();
        x->Ckid = "ck-" + id;
        x->Kind = c.kind;
        agent->SetCurVisitor(x);
        for (int i = 0; i < 3; ++i) pane->RefreshCrmPane();
        EXPECT_TRUE(WaitFor([&] { return count(334, id) == c.cards; }))
            << count(334, id) << " card reads";
        if (c.kind == 0) {
            EXPECT_TRUE(WaitFor([&] { return count(336, id) == 1; }));
        }
        QTest::qWait(100);
        EXPECT_EQ(count(334, id), c.cards);
        EXPECT_LE(count(336, id), 1u) << "the stored chats are asked for once";
        EXPECT_TRUE(x->CardRequested);
    }
}

TEST_F(RecordPaneTest, AHostileLongCardIsShownWholeAsTextAndKeptByASave) {
    const std::string name = "<b onmouseover=x>名</b>" + std::string(5000, 'n');
    sim.Records().PutCard("sim-card-1", {{"na", name}, {"em", "a@b.example"}});
    pane->RefreshCrmPane();  // the card tab is in front
    ASSERT_TRUE(WaitFor([&] { return v->CardName() == name; }));
    QTest::qWait(50);
    auto* edit = Find<QLineEdit>("LabeledEditName");
    EXPECT_EQ(ToStd(edit->text()), name);
    ContactCardForm* card = pane->Card();
    card->Modify();
    EXPECT_FALSE(card->Enabled().save) << "showing the card changed nothing";
    Find<QLineEdit>("LabeledEditQQ")->setText("12345");
    card->Save();
    ASSERT_TRUE(WaitFor([&] { return card->State() == CardPaneState::View; }));
    EXPECT_EQ(sim.Records().Card("sim-card-1").at("na"), name);
    EXPECT_EQ(ToStd(edit->text()), name);
}

TEST_F(RecordPaneTest, RightsAndLeavingTheCardTab) {
    OpenHistory(2);
    pane->ActivityTabs()->setCurrentIndex(0);
    ContactCardForm* card = pane->Card();
    card->Modify();
    Find<QLineEdit>("LabeledEditName")->setText("改过");
    // Leaving the card tab with a change asks; "No" cancels the edit.
    dialogs->answer = Platform::Box::kIdNo;
    pane->ActivityTabs()->setCurrentIndex(1);
    EXPECT_EQ(dialogs->shown.back().text, "当前访客的名片信息已被修改，是否保存？");
    EXPECT_EQ(card->State(), CardPaneState::View);
    EXPECT_EQ(ToStd(Find<QLineEdit>("LabeledEditName")->text()), "张三");

    // Without the right to edit records the editing buttons go and an edit is cancelled.
    card->Modify();
    agent->GetOwnOperator()->Permissions = PermissionFlags();
    pane->RefreshCrmPane();
    EXPECT_EQ(card->State(), CardPaneState::View);
    for (const char* name : {"Button16", "Button17", "Button7", "ButtonContactCardNewSave",
                             "ButtonContactCardModifySave", "Button9", "Button8"})
        EXPECT_TRUE(Button(name)->isHidden()) << name;
    EXPECT_FALSE(MenuAction("PopupMenuRelateChatAdvance2", "MenuItem5")->isVisible());

    // The work-order edition calls the card tab "工单管理".
    const int edition = GetEditionCode();
    SetEditionCode(7);
    RecordPaneWidget workOrders(*agent, manager, services);
    SetEditionCode(edition);
    EXPECT_EQ(ToStd(workOrders.ActivityTabs()->tabText(0)), "工单管理");
    EXPECT_EQ(ToStd(pane->ActivityTabs()->tabText(0)), "访客名片");

    // A trusted visitor's chats are not moved between cards.
    v->Kind = 1;
    pane->RefreshCrmPane();
    EXPECT_FALSE(MenuAction("PopupMenu1", "ActionRelateChatRelate2Card")->isVisible());
    EXPECT_FALSE(
        MenuAction("PopupMenuRelateChatAdvance", "ActionRelateChatDeleteRelation")->isVisible());
}

// The record pane wired as in the window: the visitor list reaches it through the window's
// services, and a change of the current visitor through the window's coordinator.
class RecordPaneInWindowTest : public RecordPaneTest {
protected:
    struct ListToPaneServices : Velquin::Test::NullWindowServices {
        explicit ListToPaneServices(RecordPane& pane) : pane(pane) {}
        void RefreshCrmPane() override { pane.RefreshCrmPane(); }
        RecordPane& pane;
    };

    void SetUp() override {
        RecordPaneTest::SetUp();
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        folder = std::make_unique<Kestrum::Test::TempProgramFolder>();
        AppConfig::ConfigModule::Load();
        AppConfig::FilterConfig::Instance().SetViewChatWithMe(true);
        listServices = std::make_unique<ListToPaneServices>(*pane);
        list = std::make_unique<VisitorListPanel>(*agent, listServices.get());
        list->Bind(agent->Events());
        coordinator = std::make_unique<CurrentVisitorChange>(*agent, *list, chat, *pane);
        coordinator->Bind(agent->Events());
    }
    void TearDown() override {
        coordinator.reset();
        list.reset();
        AppConfig::ConfigModule::Unload();
        folder.reset();
        RecordPaneTest::TearDown();
    }
    // Makes the visitor one chatting with the own operator, whose row click refreshes the
    // record pane, and gives it its row.
    void ChatWithMe(Visitor* visitor) {
        visitor->CurChat = agent->AddActivity(
            std::make_unique<ChattingActivity>(0, visitor, agent->GetOwnOperator(), false, true));
        agent->SetVisitorState(visitor, 2);
        list->OnBatchUpdateGridDataImpl();
        list->FilterQueueGrid();
    }
    // The operator clicks the visitor's row in the list.
    void ClickRow(const std::string& id) {
        QAbstractItemModel* model = list->Proxy()->sourceModel();
        const QModelIndex at =
            list->Proxy()->mapFromSource(model->index(list->SelectQueueGridRowByVisitorID(id), 1));
        ASSERT_TRUE(at.isValid()) << id << " has no row";
        list->ClickRow(at.row());
        ASSERT_EQ(agent->GetCurVisitor(), agent->FindVisitor(id));
    }
    std::string Text(const char* name) { return ToStd(Find<QLineEdit>(name)->text()); }
    // The card tab is in front and shows the card of the current visitor; the operator
    // clicks "修改" and types a new name.
    void StartChangingTheName() {
        pane->RefreshCrmPane();
        ASSERT_TRUE(WaitForAllAnswers());
        ASSERT_EQ(Text("LabeledEditName"), "张三");
        Button("ButtonContactCardModifySave")->click();
        ASSERT_EQ(pane->Card()->State(), CardPaneState::Modify);
        Find<QLineEdit>("LabeledEditName")->setText("张三丰");
    }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder;
    NullChatWorkspacePane chat;
    std::unique_ptr<ListToPaneServices> listServices;
    std::unique_ptr<VisitorListPanel> list;
    std::unique_ptr<CurrentVisitorChange> coordinator;
};

TEST_F(RecordPaneInWindowTest, AClickOnTheCurrentVisitorsRowKeepsTheCardBeingChanged) {
    ChatWithMe(v);
    ASSERT_NO_FATAL_FAILURE(StartChangingTheName());
    ChangeCardOnServer();
    ASSERT_NO_FATAL_FAILURE(ClickRow("v1"));
    ASSERT_TRUE(WaitForAllAnswers());
    // The click read the card again (the card tab is in front) and the visitor holds it;
    // the form keeps what the operator typed and shows the e-mail of the card read.
    EXPECT_EQ(v->CardName(), "张老三");
    ContactCardForm* card = pane->Card();
    EXPECT_EQ(card->State(), CardPaneState::Modify);
    EXPECT_EQ(Text("LabeledEditName"), "张三丰");
    EXPECT_EQ(Text("LabeledEditEmail"), "lao@example.com");
    // "取消" ends the change and shows the card as it arrived.
    Button("Button9")->click();
    EXPECT_EQ(card->State(), CardPaneState::View);
    EXPECT_EQ(Text("LabeledEditName"), "张老三");
    EXPECT_EQ(Text("LabeledEditEmail"), "lao@example.com");
}

TEST_F(RecordPaneInWindowTest, TheStoredCardShownAgainKeepsTheCardBeingChanged) {
    ChatWithMe(v);
    ASSERT_NO_FATAL_FAILURE(StartChangingTheName());
    // As the evaluation queue does when the current visitor's chat ends.
    pane->ShowContactCard(v);
    EXPECT_EQ(pane->Card()->State(), CardPaneState::Modify);
    EXPECT_EQ(Text("LabeledEditName"), "张三丰");
    Button("Button9")->click();
    EXPECT_EQ(Text("LabeledEditName"), "张三");
    // Outside an edit the stored card is shown, and no visitor empties the form.
    ContactDetail stored = v->Card();
    stored.Name = "张老三";
    v->SetCard(stored);
    pane->ShowContactCard(v);
    EXPECT_EQ(Text("LabeledEditName"), "张老三");
    pane->ShowContactCard(nullptr);
    EXPECT_EQ(Text("LabeledEditName"), "");
}

TEST_F(RecordPaneInWindowTest, AClickOnAnotherVisitorsRowEndsTheChange) {
    ChatWithMe(v);
    Visitor* other = agent->AddVisitor("v2");
    other->ServerUrl = sim.BaseUrl();
    other->Ckid = "ck2";
    sim.Records().SetVisitorCard("v2", "sim-card-2");
    ChatWithMe(other);
    ASSERT_NO_FATAL_FAILURE(StartChangingTheName());
    ASSERT_NO_FATAL_FAILURE(ClickRow("v2"));
    ASSERT_TRUE(WaitForAllAnswers());
    EXPECT_EQ(pane->Card()->State(), CardPaneState::View);
    EXPECT_EQ(Text("LabeledEditName"), "李四");
    EXPECT_EQ(v->CardName(), "张三");
}

}  // namespace
}  // namespace Kestrum::Velquin
