// The visitor list panel offscreen: model roles, the redraw pass, removals, filter, sort,
// layout, the navigation lists and the visitor events (roles, never pixels).
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <stdexcept>

#include "config/EvalueConfig.h"
#include "config/FilterConfig.h"
#include "config/GeneralConfig.h"
#include "config/ViewConfig.h"
#include "protocol/down/TrustfulVisitor.h"
#include "session/VisitorListFixture.h"
#include "support/DebugLines.h"
#include "support/LogText.h"
#include "ui/NullWindowServices.h"
#include "ui/frame/PaneSeams.h"
#include "ui/main/CurrentVisitorChange.h"
#include "ui/main/visitors/TFilterForm.h"
#include "ui/main/visitors/TFrmConfigGridCols.h"
#include "ui/main/visitors/TFrm_MulSortConfig.h"
#include "ui/main/visitors/VisitorFilterModel.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/main/visitors/VisitorListPanel.h"

using namespace Kestrum::Velquin;
using Kestrum::Velquin::Test::VisitorListFixture;
namespace Col = Kestrum::Velquin::VisitorCol;

namespace {

// Records what the list (through the window's services) and the current-visitor
// coordinator ask of the chat workspace and the record pane.
struct RecordingChat : NullChatWorkspacePane {
    std::vector<std::string> calls;
    void ActivateVisitorChatTab(Visitor& v) override { calls.push_back("activate " + v.ID); }
    void EnsureVisitorChatTab(Visitor& v) override { calls.push_back("tab " + v.ID); }
    void InviteCurrentVisitor() override { calls.push_back("invite"); }
    void AcceptCurrentVisitor() override { calls.push_back("accept"); }
    void ResponseTransferChating(Visitor* v) override {
        calls.push_back("transfer" + (v ? " " + v->ID : std::string()));
    }
    void ShowEmptyChat() override { calls.push_back("empty chat"); }
    void EnableChatTools(bool on) override { calls.push_back(on ? "tools on" : "tools off"); }
    void EndCoBrowse(const std::string& id) override { calls.push_back("end cobrowse " + id); }
};
struct RecordingPane : NullRecordPane {
    std::vector<std::string> calls;
    void RefreshCrmPane() override { calls.push_back("refresh"); }
    void ShowBusinessHint(const std::string& text) override { calls.push_back("hint " + text); }
};
// The window's services as far as the list uses them: each call reaches the pane that
// answers it, as in the window.
struct PaneServices : Test::NullWindowServices {
    PaneServices(RecordingChat& chat, RecordingPane& pane) : chat(chat), pane(pane) {}
    void ActivateVisitorChatTab(Visitor& v) override { chat.ActivateVisitorChatTab(v); }
    void EnsureVisitorChatTab(Visitor& v) override {
        if (failing.count(v.ID)) throw std::runtime_error("no tab for " + v.ID);
        chat.EnsureVisitorChatTab(v);
    }
    void InviteCurrentVisitor() override { chat.InviteCurrentVisitor(); }
    void AcceptCurrentVisitor() override { chat.AcceptCurrentVisitor(); }
    void ResponseTransferChating(Visitor* v) override { chat.ResponseTransferChating(v); }
    void EndCoBrowse(const std::string& id) override { chat.EndCoBrowse(id); }
    void RefreshCrmPane() override { pane.RefreshCrmPane(); }
    void ShowBusinessHint(const std::string& text) override { pane.ShowBusinessHint(text); }
    // The chat tab and transcript showing a visitor's name.
    void ShowVisitorName(Visitor& v) override {
        if (failing.count(v.ID)) throw std::runtime_error("no name for " + v.ID);
        chat.calls.push_back("name " + v.ID);
    }
    RecordingChat& chat;
    RecordingPane& pane;
    // Visitors whose chat tab and name the chat pane fails to show.
    std::set<std::string> failing;
};
struct RecordingNotices : VisitorNotices {
    std::vector<std::string> calls;
    void UpdateWaitFormNum(int n) override { calls.push_back("wait " + std::to_string(n)); }
    void Clear() override { calls.push_back("clear"); }
    void CloseOtherWnd(int mode) override { calls.push_back("close " + std::to_string(mode)); }
};

class VisitorListPanelTest : public VisitorListFixture {
protected:
    void SetUp() override {
        VisitorListFixture::SetUp();
        panel_ = std::make_unique<VisitorListPanel>(*agent_, &services_, &notices_);
        panel_->Bind(agent_->Events());
        // The change of the current visitor runs through the window's coordinator.
        current_ = std::make_unique<CurrentVisitorChange>(*agent_, *panel_, chat_, pane_);
        current_->Bind(agent_->Events());
        panel_->SetBlinkEngine(std::mt19937(7));
        panel_->resize(1000, 400);
        tester_ = std::make_unique<QAbstractItemModelTester>(
            panel_->Proxy(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override {
        tester_.reset();
        current_.reset();
        panel_.reset();
        VisitorListFixture::TearDown();
    }

    VisitorGridModel& Model() { return *panel_->Model(); }
    int RowOf(const std::string& id) { return panel_->SelectQueueGridRowByVisitorID(id); }
    QVariant Data(const std::string& id, int column, int role) {
        return Model().data(Model().index(RowOf(id), column), role);
    }
    int Picture(const std::string& id) {
        return Data(id, 0, VisitorGridModel::PictureRole).toInt();
    }
    // The visitor IDs in the order the view shows them.
    std::vector<std::string> Shown() {
        std::vector<std::string> ids;
        for (int row = 0; row < panel_->Proxy()->rowCount(); ++row)
            ids.push_back(panel_->Proxy()
                              ->index(row, 0)
                              .data(VisitorGridModel::VisitorIdRole)
                              .toString()
                              .toStdString());
        return ids;
    }
    std::string CurrentId() {
        Visitor* v = agent_->GetCurVisitor();
        return v ? v->ID : "";
    }
    void Pass() { panel_->OnBatchUpdateGridDataImpl(); }

    RecordingChat chat_;
    RecordingPane pane_;
    PaneServices services_{chat_, pane_};
    RecordingNotices notices_;
    std::unique_ptr<VisitorListPanel> panel_;
    std::unique_ptr<CurrentVisitorChange> current_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

using Ids = std::vector<std::string>;

TEST_F(VisitorListPanelTest, ANewVisitorGetsItsRowAtTheNextPass) {
    Visitor* v = AddVisitor("w1", 1);
    EXPECT_EQ(RowOf("w1"), -1);  // not before the clock's pass
    Pass();
    ASSERT_EQ(RowOf("w1"), 0);
    EXPECT_EQ(Picture("w1"), 22);
    EXPECT_EQ(Data("w1", 0, Qt::BackgroundRole).value<QColor>(), QColor(255, 209, 209));
    EXPECT_EQ(panel_->GetQueueGridCell(0, "等待时间"), "00:00:00");
    EXPECT_EQ(panel_->GetQueueGridCell(0, "访客id"), "w1");
    EXPECT_EQ(Data("w1", 0, Qt::ToolTipRole).toString(),
              QString::fromUtf8("<qt>该访客正在请求对话，请及时处理</qt>"));
    EXPECT_EQ(v->StateKey, "1-7");
    EXPECT_EQ(agent_->GridUpdateCache.Count(), 0u);
    // Writes by header: an unknown header does nothing, reads give "".
    panel_->SetQueueGridCell(0, "最后消息", "10:01");
    EXPECT_EQ(panel_->GetQueueGridCell(0, "最后消息"), "10:01");
    panel_->SetQueueGridCell(0, "无此列", "x");
    EXPECT_EQ(panel_->GetQueueGridCell(0, "无此列"), "");
    EXPECT_EQ(panel_->GetQueueGridCell(5, "访客ID"), "");
}

TEST_F(VisitorListPanelTest, APassWritesEachQueuedRowOnceAndAnnouncesRanges) {
    Visitor* a = AddVisitor("a", 0);
    AddVisitor("b", 0);
    AddVisitor("c", 0);
    Pass();
    QSignalSpy changed(&Model(), &QAbstractItemModel::dataChanged);
    agent_->SetVisitorState(a, 1);
    agent_->SetVisitorState(a, 3);  // queued twice, written once with the state it has now
    agent_->SetVisitorState(agent_->FindVisitor("b"), 1);
    EXPECT_EQ(agent_->GridUpdateCache.Count(), 2u);
    Pass();
    EXPECT_EQ(changed.count(), 1);  // rows 0 and 1: one range
    EXPECT_EQ(Picture("a"), 4);
    EXPECT_EQ(Picture("b"), 22);
    EXPECT_EQ(Picture("c"), 21);
}

TEST_F(VisitorListPanelTest, ChattingVisitorsGetAChatTab) {
    AddVisitor("c2", 2);
    AddVisitor("c18", 18);
    AddVisitor("c3", 3);
    Pass();
    EXPECT_EQ(chat_.calls, (Ids{"tab c2", "tab c18"}));

    // Two chats new in one pass, the operator looking at the one queued last: its tab opens
    // first, since the first tab to open becomes current.
    chat_.calls.clear();
    AddVisitor("a", 2);
    Visitor* b = AddVisitor("b", 2);
    agent_->SetCurVisitor(b);
    Pass();
    ASSERT_GE(chat_.calls.size(), 2u);
    EXPECT_EQ(chat_.calls[0], "tab b");
    EXPECT_EQ(std::count(chat_.calls.begin(), chat_.calls.end(), "tab a"), 1);
}

TEST_F(VisitorListPanelTest, RemovalCases) {
    Visitor* gone = AddVisitor("gone", 0);
    Visitor* mine = AddVisitor("mine", 2);
    Visitor* evaluating = AddVisitor("eval", 0);
    Pass();
    EndedChat(mine, me_, "r-mine");
    EndedChat(evaluating, AddOperator("o2", "小张", 4), "r-eval");
    agent_->WaitingEvaluations.Add("eval", "r-eval", "", "", "", 5, "", "", false);
    for (Visitor* v : {gone, mine, evaluating}) agent_->SetVisitorState(v, 16);
    Visitor* rowless = AddVisitor("rowless", 16);  // offline, never shown, removable
    Visitor* rowlessKept = AddVisitor("rowless-kept", 16);
    EndedChat(rowlessKept, me_, "r2");
    Pass();
    EXPECT_EQ(agent_->FindVisitor("gone"), nullptr);
    EXPECT_EQ(agent_->FindVisitor("rowless"), nullptr);
    (void)rowless;
    EXPECT_EQ(RowOf("gone"), -1);
    // A chat partner of mine and one awaiting evaluation stay, grey, offline.
    EXPECT_EQ(Picture("mine"), 7);
    EXPECT_EQ(Data("mine", 3, Qt::BackgroundRole).value<QColor>(), QColor(228, 228, 228));
    EXPECT_EQ(Picture("eval"), 7);
    // An offline visitor without a row gets none.
    EXPECT_NE(agent_->FindVisitor("rowless-kept"), nullptr);
    EXPECT_EQ(RowOf("rowless-kept"), -1);
    EXPECT_EQ(Model().rowCount(), 2);
}

TEST_F(VisitorListPanelTest, NoOfflineVisitorGoesWhileTheConnectionIsLost) {
    AddVisitor("x", 0);
    Visitor* back = AddVisitor("back", 0);
    Pass();
    agent_->OnConnectionLost();
    panel_->SetConnectionLost(true);
    Pass();
    EXPECT_EQ(Shown(), (Ids{"x", "back"}));
    EXPECT_EQ(Picture("x"), 7);
    // After the relogin "back" comes back; "x" stays offline and goes at the next pass.
    panel_->SetConnectionLost(false);
    agent_->SetVisitorState(back, 0);
    Pass();
    EXPECT_EQ(agent_->FindVisitor("x"), nullptr);
    EXPECT_EQ(Shown(), (Ids{"back"}));
}

TEST_F(VisitorListPanelTest, SelectionStaysOnTheCurrentVisitor) {
    AddVisitor("a", 0);
    AddVisitor("b", 1);
    Pass();
    agent_->SetCurVisitor(agent_->FindVisitor("b"));
    EXPECT_EQ(panel_->View()->currentIndex().data(VisitorGridModel::VisitorIdRole).toString(), "b");
    panel_->SortQueueGrid("访客ID");  // descending first? the direction flips from descending
    panel_->AutoSortAction()->setChecked(true);
    agent_->SetVisitorState(agent_->FindVisitor("a"), 3);
    Pass();
    EXPECT_EQ(panel_->View()->currentIndex().data(VisitorGridModel::VisitorIdRole).toString(), "b");
    EXPECT_EQ(CurrentId(), "b");
}

TEST_F(VisitorListPanelTest, FilterAppliesWhenAStateKeyIsOffOrAChoiceIsMade) {
    AddVisitor("browse", 0);
    AddVisitor("wait", 1);
    Visitor* chatting = AddVisitor("chat", 2);
    Visitor* gone = AddVisitor("gone", 0);
    EndedChat(gone, me_, "r");
    Pass();
    agent_->SetVisitorState(gone, 16);  // a chat partner of mine: it stays, offline
    Pass();
    EXPECT_EQ(Shown().size(), 4u);
    auto& filter = AppConfig::FilterConfig::Instance();
    filter.SetViewSurfer(false);
    filter.SetViewChatWithMe(false);
    panel_->FilterQueueGrid();
    EXPECT_EQ(Shown(), (Ids{"wait", "gone"}));
    // A blinking chat shows while its attention picture is up.
    chatting->UnansweredLine = true;
    panel_->SetVisitorGridRowOnChatComing(chatting);
    panel_->FilterQueueGrid();
    EXPECT_EQ(Shown(), (Ids{"wait", "chat", "gone"}));
    filter.SetViewSurfer(true);
    filter.SetViewChatWithMe(true);
    panel_->FilterQueueGrid();
    EXPECT_EQ(Shown().size(), 4u);
}

TEST_F(VisitorListPanelTest, OperatorAndTimeChoices) {
    Operator* zhang = AddOperator("o2", "小张", 4);
    clock_->now = 1700000000000;
    Visitor* early = AddVisitor("early", 3);
    early->EnterTime = clock_->now - 45 * 60 * 1000;
    OpenChat(early, zhang);
    Visitor* late = AddVisitor("late", 2);
    late->EnterTime = clock_->now - 5 * 60 * 1000;
    OpenChat(late, me_);
    AddVisitor("unknown", 0);
    Pass();
    panel_->AddOperatorEntry(*zhang);
    panel_->cbb_op_name->setCurrentIndex(1);
    EXPECT_EQ(Shown(), (Ids{"early"}));
    panel_->cbb_op_name->setEditText(QString::fromUtf8("小王"));  // typed
    EXPECT_EQ(Shown(), (Ids{"late"}));
    panel_->cbb_op_name->setCurrentIndex(0);
    panel_->cbb_op_name->setEditText(QString::fromUtf8("所有人"));
    panel_->rb_in_30->click();
    EXPECT_EQ(Shown(), (Ids{"late"}));
    panel_->rb_out_30->click();
    EXPECT_EQ(Shown(), (Ids{"early", "unknown"}));
    panel_->rb_out_1->click();
    EXPECT_EQ(Shown(), (Ids{"unknown"}));
    panel_->rb_all->click();
    EXPECT_EQ(Shown().size(), 3u);
}

TEST_F(VisitorListPanelTest, SortingFlipsAndHeaderClickEndsTheKeyList) {
    for (auto [id, state] : {std::pair{"b", 0}, std::pair{"C", 1}, std::pair{"a", 3}})
        AddVisitor(id, state);
    Pass();
    agent_->SetCurVisitor(agent_->FindVisitor("C"));
    panel_->SortActions()[1]->trigger();  // 按访客ID: ascending after the initial descending
    EXPECT_EQ(Shown(), (Ids{"a", "b", "C"}));
    panel_->SortActions()[1]->trigger();
    EXPECT_EQ(Shown(), (Ids{"C", "b", "a"}));
    auto& view = AppConfig::ViewConfig::Instance();
    view.SetGridSortList({"状态", "访客ID"});
    view.SetGridSortIsAsc(true);
    panel_->MultiSortAction()->trigger();
    EXPECT_EQ(Shown(), (Ids{"b", "C", "a"}));  // idx:21, idx:22, idx:4
    EXPECT_FALSE(panel_->View()->horizontalHeader()->isSortIndicatorShown());
    view.SetGridSortIsAsc(false);
    panel_->MultiSortAction()->trigger();
    EXPECT_EQ(Shown(), (Ids{"a", "C", "b"}));
    // A header click sorts by that column alone and marks the menu; nobody is current
    // until the next redraw (see ARedrawKeepsTheCurrentVisitorAndTheSelectedRowTogether).
    panel_->HeaderClicked(Col::Count);
    EXPECT_TRUE(panel_->View()->horizontalHeader()->isSortIndicatorShown());
    EXPECT_TRUE(panel_->SortActions()[3]->isChecked());
    EXPECT_EQ(CurrentId(), "");
    view.SetGridSortList({"无此列"});
    const Ids before = Shown();
    panel_->SortQueueGrid("多信息排序");
    EXPECT_EQ(Shown(), before);
}

TEST_F(VisitorListPanelTest, LayoutAppliesToTheHeaderAndReadsBack) {
    panel_->ApplyGridColumnLayout(ParseColumnLayout("姓名=50,IP地址=60,姓名=90,次数=0"));
    EXPECT_EQ(panel_->GetGridColumnLayout(), (ColumnLayout{{"IP地址", 60}, {"姓名", 50}}));
    QHeaderView* header = panel_->View()->horizontalHeader();
    EXPECT_EQ(header->visualIndex(Col::IP), 2);
    EXPECT_TRUE(header->isSectionHidden(Col::Count));
    EXPECT_FALSE(header->isSectionHidden(Col::State));
    // The edition-10 layout the panel starts with was applied at creation.
    panel_.reset();
    panel_ = std::make_unique<VisitorListPanel>(*agent_);
    EXPECT_EQ(FormatColumnLayout(panel_->GetGridColumnLayout()).substr(0, 20),
              std::string("访客ID=60,记录ID=60,姓名=60").substr(0, 20));
    EXPECT_FALSE(panel_->FlagColumnShown());
}

// Preset widths (the edition's, the 35 px of the invitation switch) show the content
// whole; the layout read back (and stored) is the one applied until the operator resizes a
// column, and the stretched last column never writes its stretched width.
TEST_F(VisitorListPanelTest, PresetWidthsFitTheirContentAndAreNotWrittenBack) {
    const std::string edition = AppConfig::GeneralConfig::Instance().GetAllGridColTitle();
    panel_->ApplyGridColumnLayout(ParseColumnLayout(edition));
    QHeaderView* header = panel_->View()->horizontalHeader();
    const QFontMetrics cells = panel_->View()->fontMetrics();
    struct Fit {
        int column;
        const char* content;
    } fits[] = {
        {Col::WaitTime, "00:02:15"}, {Col::IP, "222.66.100.210"}, {Col::EnterTime, "23:59:59"}};
    for (const Fit& f : fits)
        EXPECT_GE(header->sectionSize(f.column), cells.horizontalAdvance(f.content) + 8)
            << f.content;
    panel_->resize(3000, 400);
    panel_->show();
    QApplication::processEvents();
    EXPECT_EQ(FormatColumnLayout(panel_->GetGridColumnLayout()),
              FormatColumnLayout(ParseColumnLayout(edition)))
        << "an unchanged layout reads back as applied, the stretched column too";

    // The invitation switch's 35-px column shows its page titles, and stays 35 when stored.
    panel_->ApplyGridColumnLayout(ParseColumnLayout("访客ID=60,最近访问页面=35,语种=60"));
    EXPECT_GE(header->sectionSize(Col::CurrentPage), cells.horizontalAdvance("最近访问页面") + 8);
    EXPECT_EQ(FormatColumnLayout(panel_->GetGridColumnLayout()),
              "访客ID=60,最近访问页面=35,语种=60");

    // A width the operator chose is kept, also a hand-made one of a preset column.
    header->resizeSection(Col::VisitorId, 123);
    panel_->ApplyGridColumnLayout(ParseColumnLayout("访客ID=77,最近访问页面=35,语种=60"));
    EXPECT_EQ(header->sectionSize(Col::VisitorId), 77);
    header->resizeSection(Col::CurrentPage, 150);
    EXPECT_EQ(FormatColumnLayout(panel_->GetGridColumnLayout()),
              "访客ID=77,最近访问页面=150,语种=60");
    panel_->hide();
}

TEST_F(VisitorListPanelTest, NavigationListsAndNotices) {
    Visitor* v = AddVisitor("n", 1);
    Pass();
    EXPECT_EQ(panel_->ComboBox_WaitFor->itemText(0), QString::fromUtf8("请求对话的访客(1个)"));
    EXPECT_EQ(panel_->ComboBox_WaitFor->itemText(1), QString::fromUtf8("访客 n 请求对话"));
    EXPECT_EQ(notices_.calls, (Ids{"wait 0", "clear", "wait 1"}));
    notices_.calls.clear();
    agent_->SetVisitorState(v, 3);  // taken by another operator
    Pass();
    EXPECT_EQ(notices_.calls, (Ids{"close -1", "wait 0", "clear"}));
    EXPECT_EQ(panel_->ComboBox_WaitFor->count(), 1);
    agent_->SetVisitorState(v, 5);
    Pass();
    EXPECT_EQ(panel_->ComboBox_TransferChat->count(), 2);
    agent_->SetVisitorState(v, 2);
    Pass();
    EXPECT_EQ(panel_->ComboBox_TransferChat->count(), 1);
    EXPECT_EQ(panel_->ComboBox_ChatWithMe->count(), 2);
}

// A new display name shows in the grid, the chat tab and every navigation combo in the
// pass that brings it: the card's name and a trusted name at once, a name from the server's
// messages with the grid's pass.
TEST_F(VisitorListPanelTest, ANameChangeReachesEveryComboAtOnce) {
    Operator* bo = AddOperator("bo", "Bo", 1);
    Visitor* waiting = AddVisitor("w", 1);
    Visitor* offered = AddVisitor("t", 5);
    OpenChat(offered, bo);
    Visitor* chatting = AddVisitor("c", 2);
    Pass();
    auto lines = [&] {
        return Ids{panel_->ComboBox_WaitFor->itemText(1).toStdString(),
                   panel_->ComboBox_TransferChat->itemText(1).toStdString(),
                   panel_->ComboBox_ChatWithMe->itemText(1).toStdString()};
    };
    auto gridNames = [&] {
        Ids names;
        for (const char* id : {"w", "t", "c"})
            names.push_back(Data(id, Col::Name, Qt::DisplayRole).toString().toStdString());
        return names;
    };
    ASSERT_EQ(lines(), (Ids{"访客 w 请求对话", "访客 t 与 Bo", "与访客 c 对话中"}));
    chat_.calls.clear();
    // The record server's cards arrive.
    for (Visitor* v : {waiting, offered, chatting}) {
        ContactDetail card;
        card.Name = "N" + v->ID;
        v->SetCard(card);
        agent_->Events().VisitorPropertyChanged.Raise(v);
    }
    EXPECT_EQ(lines(), (Ids{"访客 Nw 请求对话", "访客 Nt 与 Bo", "与访客 Nc 对话中"}));
    EXPECT_EQ(gridNames(), (Ids{"Nw", "Nt", "Nc"}));
    EXPECT_EQ(chat_.calls, (Ids{"name w", "name t", "name c"}));
    // A trusted name.
    offered->Kind = 1;
    offered->TrustedName = "王五";
    TrustfulVisitor record;
    record.vid = "t";
    agent_->Events().TrustfulVisitorChanged.Raise(&record);
    EXPECT_EQ(lines(), (Ids{"访客 Nw 请求对话", "访客 王五 与 Bo", "与访客 Nc 对话中"}));
    EXPECT_EQ(gridNames(), (Ids{"Nw", "王五", "Nc"}));
    EXPECT_EQ(chat_.calls.back(), "name t");
    // Names that the server's visitor messages bring.
    waiting->SetCardName("李");
    offered->TrustedName = "赵六";
    chatting->SetCardName("张三");
    for (const char* id : {"w", "t", "c"}) agent_->GridUpdateCache.Add(id);
    Pass();
    EXPECT_EQ(lines(), (Ids{"访客 李 请求对话", "访客 赵六 与 Bo", "与访客 张三 对话中"}));
    EXPECT_EQ(gridNames(), (Ids{"李", "赵六", "张三"}));
}

TEST_F(VisitorListPanelTest, CombosColourSteadilyOrBlinking) {
    AddVisitor("w", 1);
    Pass();
    const QColor red(255, 0, 0), white(255, 255, 255);
    auto& evalue = AppConfig::EvalueConfig::Instance();
    evalue.SetSplashWaitEvalueBox(true);  // flashing off: steady
    panel_->Timer_ComboBoxFlashTimer();
    EXPECT_EQ(panel_->ComboColour(panel_->ComboBox_WaitFor), red);
    panel_->Timer_ComboBoxFlashTimer();
    EXPECT_EQ(panel_->ComboColour(panel_->ComboBox_WaitFor), red);
    EXPECT_EQ(panel_->ComboColour(panel_->ComboBox_ChatWithMe), white);
    evalue.SetSplashWaitEvalueBox(false);
    std::vector<QColor> seen;
    for (int tick = 0; tick < 4; ++tick) {
        panel_->Timer_ComboBoxFlashTimer();
        seen.push_back(panel_->ComboColour(panel_->ComboBox_WaitFor));
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(seen[1], seen[3]);
    // A chat line with new messages turns the chatting combo red.
    Visitor* c = AddVisitor("c", 2);
    c->NewMessageCount = 2;
    Pass();
    evalue.SetSplashWaitEvalueBox(true);
    panel_->Timer_ComboBoxFlashTimer();
    EXPECT_EQ(panel_->ComboColour(panel_->ComboBox_ChatWithMe), red);
}

// The flash timer runs only while a list asks for attention, so an idle console is not
// woken by it; a waiting visitor wakes it, and the last one gone lets it sleep again.
TEST_F(VisitorListPanelTest, CombosFlashOnlyWhileAListAsksForAttention) {
    QTimer* flash = nullptr;
    for (QTimer* t : panel_->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        if (t->interval() == 400) flash = t;
    ASSERT_NE(flash, nullptr);
    auto flashRuns = [&] { return flash->isActive(); };
    panel_->Timer_ComboBoxFlashTimer();
    EXPECT_FALSE(flashRuns());
    Visitor* v = AddVisitor("w", 1);
    Pass();
    EXPECT_TRUE(flashRuns());
    panel_->Timer_ComboBoxFlashTimer();
    EXPECT_TRUE(flashRuns());
    agent_->SetVisitorState(v, 3);  // taken by another operator: nobody waits
    Pass();
    panel_->Timer_ComboBoxFlashTimer();
    EXPECT_FALSE(flashRuns());
    EXPECT_EQ(panel_->ComboColour(panel_->ComboBox_WaitFor), QColor(255, 255, 255));
}

TEST_F(VisitorListPanelTest, WaitingChoiceNeedsTheRightToTakeChats) {
    AddVisitor("w", 1);
    Pass();
    std::vector<std::string> picked;
    panel_->SetPickAction([&](Visitor* v) { picked.push_back(v->ID); });
    me_->Permissions.Set(Operator::kTakeChatsFlag, false);
    panel_->ComboBox_WaitForSelect(1);
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(CurrentId(), "");
    me_->Permissions.Set(Operator::kTakeChatsFlag, true);
    panel_->ComboBox_WaitForSelect(1);
    EXPECT_EQ(picked, (Ids{"w"}));
    EXPECT_EQ(CurrentId(), "w");
}

TEST_F(VisitorListPanelTest, TheLongestWaitingVisitorIsTakenFromTheGridMenu) {
    std::vector<std::string> picked;
    panel_->SetPickAction([&](Visitor* v) { picked.push_back(v->ID); });
    QAction* entry = panel_->AcceptLongestWaitingAction();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().toStdString(), "接受等待时间最长的对话");
    // Only the heading: the entry is off when the menu pops up and does nothing.
    emit panel_->GridPopupMenu()->aboutToShow();
    EXPECT_FALSE(entry->isEnabled());
    panel_->MenuItem_AcceptWaitForLongChatClick();
    EXPECT_TRUE(picked.empty());
    // Two visitors ask, "first" before "second": the first one asked is taken.
    AddVisitor("first", 1);
    Pass();
    AddVisitor("second", 1);
    Pass();
    ASSERT_EQ(panel_->ComboBox_WaitFor->count(), 3);
    emit panel_->GridPopupMenu()->aboutToShow();
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_EQ(picked, (Ids{"first"}));
    EXPECT_EQ(CurrentId(), "first");
}

TEST_F(VisitorListPanelTest, ClicksAndDoubleClicks) {
    AddVisitor("browse", 0);
    AddVisitor("wait", 1);
    Pass();
    panel_->ClickRow(1);
    EXPECT_EQ(CurrentId(), "wait");
    EXPECT_EQ(agent_->GetSelectedVisitor(), agent_->FindVisitor("wait"));
    panel_->DoubleClickRow(1);
    panel_->DoubleClickRow(0);
    EXPECT_EQ(chat_.calls, (Ids{"activate wait", "accept", "invite"}));
    me_->Permissions.Set(Operator::kTakeChatsFlag, false);
    chat_.calls.clear();
    panel_->DoubleClickRow(1);
    EXPECT_TRUE(chat_.calls.empty());
}

TEST_F(VisitorListPanelTest, RemovingTheCurrentVisitor) {
    AddVisitor("before", 0);
    Visitor* v = AddVisitor("cur", 0);
    AddVisitor("after", 0);
    Pass();
    agent_->SetCurVisitor(v);
    agent_->SetVisitorState(v, 16);  // queued for a redraw
    chat_.calls.clear();
    agent_->Events().VisitorDestroyed.Raise(v);
    EXPECT_EQ(agent_->GetCurVisitor(), nullptr);
    EXPECT_EQ(agent_->FindVisitor("cur"), nullptr);
    EXPECT_EQ(RowOf("cur"), -1);
    EXPECT_FALSE(agent_->GridUpdateCache.Contains("cur"));  // not redrawn
    EXPECT_EQ(chat_.calls, (Ids{"empty chat", "tools off"}));
    EXPECT_EQ(Shown(), (Ids{"before", "after"}));
    panel_->RestoreGridQueueSelectRow();  // no neighbour became current
    EXPECT_EQ(agent_->GetCurVisitor(), nullptr);
}

// A redraw keeps the current visitor and the selected row together: with nobody current
// the selected row's visitor becomes current; with a visitor current its row is selected.
// A click on the header with more than one row lets the current visitor go (the selection
// stays) until that redraw; with one row it changes nothing.
TEST_F(VisitorListPanelTest, ARedrawKeepsTheCurrentVisitorAndTheSelectedRowTogether) {
    struct Case {
        const char* name;
        int rows;              // visitors "a", "b", "c" ... shown
        const char* current;   // made current first ("" none)
        const char* selected;  // then the row selected by the view alone ("" none)
        bool header;           // then a click on the header
        const char* between;   // current before the redraw
        const char* after;     // current and selected after it
    };
    const Case cases[] = {
        {"nobody current, a row selected", 3, "", "b", false, "", "b"},
        {"nobody current, no row selected", 3, "", "", false, "", ""},
        {"a visitor current, another row selected", 3, "c", "a", false, "c", "c"},
        {"the header of three rows", 3, "b", "", true, "", "b"},
        {"the header of the only row", 1, "a", "", true, "a", "a"},
    };
    // Each case sets the fixture up afresh, the test's own set-up included: a set-up left
    // standing would keep the settings loaded for the tests after this one.
    TearDown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int i = 0; i < c.rows; ++i) AddVisitor(std::string(1, static_cast<char>('a' + i)), 0);
        Pass();
        agent_->SetCurVisitor(agent_->FindVisitor(c.current));
        QItemSelectionModel* selection = panel_->View()->selectionModel();
        if (*c.selected)
            selection->setCurrentIndex(
                panel_->Proxy()->mapFromSource(Model().index(RowOf(c.selected), 0)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (c.header) panel_->HeaderClicked(VisitorCol::Name);
        EXPECT_EQ(CurrentId(), c.between);
        // A visitor's row changes: the next redraw.
        agent_->GridUpdateCache.Add("a");
        Pass();
        EXPECT_EQ(CurrentId(), c.after);
        std::vector<std::string> rows;
        for (const QModelIndex& index : selection->selectedRows())
            rows.push_back(index.data(VisitorGridModel::VisitorIdRole).toString().toStdString());
        EXPECT_EQ(rows, *c.after ? std::vector<std::string>{c.after} : std::vector<std::string>{});
        TearDown();
    }
    SetUp();
}

// A row that goes from the view (hidden by the filter, its visitor gone) hands neither the
// selection nor the current visitor to a neighbouring row: the selection shows the current
// visitor's row or nothing, over the redraws that follow.
TEST_F(VisitorListPanelTest, ARowThatGoesHandsNothingToItsNeighbour) {
    struct Case {
        const char* name;
        // "x" chatted with me before (its offline row is kept).
        bool mine;
        // Makes "x" current, or only puts the keyboard focus on its row; then its row goes.
        bool current;
        std::function<void(Visitor& x)> go;
        std::string expected;
    };
    // The settings of the case's own set-up.
    auto filter = []() -> AppConfig::FilterConfig& { return AppConfig::FilterConfig::Instance(); };
    const Case cases[] = {
        {"the visitor let go goes offline, offline rows hidden", true, true,
         [&](Visitor& x) {
             filter().SetViewOffline(false);
             panel_->FilterQueueGrid();
             agent_->SetVisitorState(&x, 16);
             agent_->SetCurVisitor(nullptr);  // what the session does when it leaves
         },
         ""},
        {"the current visitor's row is hidden by the state filter", false, true,
         [&](Visitor&) {
             filter().SetViewSurfer(false);
             panel_->FilterQueueGrid();
         },
         "x"},
        {"the focused row of nobody is hidden", false, false,
         [&](Visitor&) {
             filter().SetViewSurfer(false);
             panel_->FilterQueueGrid();
         },
         ""},
        {"the focused row of nobody is removed", false, false,
         [&](Visitor& x) {
             agent_->SetVisitorState(&x, 16);  // not a chat partner of mine: it goes
         },
         ""},
    };
    TearDown();  // each case sets the fixture up afresh (see above)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        AddVisitor("before", 1);
        Visitor* x = AddVisitor("x", 0);
        AddVisitor("after", 1);
        if (c.mine) EndedChat(x, me_, "r");
        Pass();
        QItemSelectionModel* selection = panel_->View()->selectionModel();
        if (c.current) {
            agent_->SetCurVisitor(x);
            ASSERT_EQ(selection->selectedRows().size(), 1);
        } else {
            // Where the view puts its focus when the grid gets the keyboard, no row selected.
            selection->setCurrentIndex(panel_->Proxy()->index(1, 0), QItemSelectionModel::NoUpdate);
        }
        c.go(*x);
        for (int pass = 0; pass < 2; ++pass) {
            Pass();
            EXPECT_EQ(CurrentId(), c.expected) << "pass " << pass;
            EXPECT_TRUE(selection->selectedRows().isEmpty()) << "pass " << pass;
            EXPECT_FALSE(selection->currentIndex().isValid()) << "pass " << pass;
        }
        // The filter goes back as it was before the case.
        filter().SetViewOffline(true);
        filter().SetViewSurfer(true);
        TearDown();
    }
    SetUp();
}

TEST_F(VisitorListPanelTest, AVisitorAwaitingEvaluationIsNotRemoved) {
    Visitor* v = AddVisitor("e", 16);
    v->SetRecordID("r1");
    agent_->WaitingEvaluations.Add("e", "r1", "", "", "", 5, "", "", false);
    agent_->Events().VisitorDestroyed.Raise(v);
    EXPECT_NE(agent_->FindVisitor("e"), nullptr);
}

TEST_F(VisitorListPanelTest, AutomaticRemovalAbove150) {
    // 151 visitors: 40 browsing, 100 chatting, 11 offline awaiting an evaluation.
    for (int i = 0; i < 151; ++i) {
        Visitor* v = AddVisitor("v" + std::to_string(1000 + i), i < 140 ? (i < 40 ? 0 : 2) : 0);
        if (i >= 140) {
            v->SetRecordID("r" + std::to_string(i));
            agent_->WaitingEvaluations.Add(v->ID, v->GetRawRecordID(), "", "", "", 5, "", "",
                                           false);
        }
    }
    Pass();
    ASSERT_EQ(Model().rowCount(), 151);
    for (int i = 0; i < 40; ++i)
        agent_->SetVisitorState(agent_->FindVisitor("v" + std::to_string(1000 + i)), 16);
    for (int i = 140; i < 151; ++i)
        agent_->SetVisitorState(agent_->FindVisitor("v" + std::to_string(1000 + i)), 16);
    agent_->Events().AutoRemoveOfflineVisitor.Raise();
    EXPECT_EQ(agent_->Visitors.size(), 111u);
    EXPECT_EQ(Model().rowCount(), 111);
    EXPECT_EQ(agent_->GridUpdateCache.Count(), 11u);  // the removed left the queue
}

// Each step of the batched redraw, the immediate redraw of one row and the removal of
// offline visitors say so on the debugger output, never in the log file: a pass names how
// many it redraws, each visitor it adds (and the ID written), removes or redraws with its
// state, and ends with its time.
TEST_F(VisitorListPanelTest, RedrawsAndRemovalsAreTracedOnTheDebuggerOutput) {
    Kestrum::Test::DebugLines trace;
    const size_t logBefore = Kestrum::Test::LogText().size();
    Visitor* a = AddVisitor("a", 0);
    Visitor* b = AddVisitor("b", 0);
    Pass();
    agent_->SetVisitorState(a, 12);
    agent_->SetVisitorState(b, 16);
    agent_->SetVisitorState(a, 1);
    Pass();
    agent_->SetVisitorState(AddVisitor("c", 0), 16);
    agent_->Events().AutoRemoveOfflineVisitor.Raise();
    std::vector<std::string> lines = trace.Lines();
    // The time a pass took varies: its line is checked by its frame.
    for (std::string& line : lines) {
        const std::string took = "OnBatchUpdateGridDataImpl() 执行耗时";
        if (line.rfind(took, 0) != 0 || line.size() < took.size() + 4) continue;
        const std::string ms = line.substr(took.size(), line.size() - took.size() - 3);
        EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 3), " ms") << line;
        line = took + "N ms";
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "开始更新Grid: vid数 =2 个",
                         "开始增加访客:a",
                         "写入访客IDSetCellString",
                         "访客:a,更新时的状态:0",
                         "开始增加访客:b",
                         "写入访客IDSetCellString",
                         "访客:b,更新时的状态:0",
                         "OnBatchUpdateGridDataImpl() 执行耗时N ms",
                         "OnVisitorStateChangedImpl",
                         "开始更新Grid: vid数 =2 个",
                         "开始删除访客:b",
                         "访客:a,更新时的状态:1",
                         "OnBatchUpdateGridDataImpl() 执行耗时N ms",
                         "Begin RemoveOfflineVisitor count = 1",
                     }));
    const std::string log = Kestrum::Test::LogText().substr(logBefore);
    for (const char* traced :
         {"执行耗时", "OnVisitorStateChangedImpl", "Begin RemoveOfflineVisitor", "开始更新Grid",
          "开始增加访客", "写入访客ID", "更新时的状态", "开始删除访客"})
        EXPECT_EQ(log.find(traced), std::string::npos) << traced;
}

// A visitor whose step fails is traced and the pass goes on with the next: a failure
// before its row (its chat tab) with the message, a failure in the redraw of its row.
TEST_F(VisitorListPanelTest, AFailedStepOfThePassIsTracedAndThePassGoesOn) {
    Kestrum::Test::DebugLines trace;
    AddVisitor("t", 2);
    AddVisitor("n", 0)->SetCardName("王");
    AddVisitor("o", 0);
    services_.failing = {"t", "n"};
    Pass();
    std::vector<std::string> lines = trace.Lines();
    ASSERT_FALSE(lines.empty());
    lines.pop_back();  // the time of the pass
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "开始更新Grid: vid数 =3 个",
                         "OnBatchUpdateGridDataImpl出错no tab for t",
                         "开始增加访客:n",
                         "写入访客IDSetCellString",
                         "访客:n,更新时的状态:0",
                         "VisitorStateToGrid出错",
                         "开始增加访客:o",
                         "写入访客IDSetCellString",
                         "访客:o,更新时的状态:0",
                     }));
    EXPECT_EQ(RowOf("t"), -1);
    EXPECT_EQ(Picture("o"), 21);
}

TEST_F(VisitorListPanelTest, CurrentVisitorChoosesCombosLines) {
    AddVisitor("x", 2);
    Visitor* w = AddVisitor("w", 1);
    Visitor* m = AddVisitor("m", 14);
    Pass();
    agent_->SetCurVisitor(w);
    EXPECT_EQ(panel_->ComboBox_WaitFor->currentIndex(), 1);
    EXPECT_EQ(panel_->ComboBox_ChatWithMe->currentIndex(), 0);
    EXPECT_EQ(panel_->ComboBox_TransferChat->currentIndex(), 0);
    agent_->SetCurVisitor(m);
    EXPECT_EQ(panel_->ComboBox_WaitFor->currentIndex(), 0);
    EXPECT_EQ(panel_->ComboBox_ChatWithMe->currentIndex(), 0);
}

TEST_F(VisitorListPanelTest, ImportantFlagOnceAndBusinessHint) {
    panel_->SetFlagColumnShown(true);
    Visitor* v = AddVisitor("t", 2);
    Pass();
    TrustfulVisitor record;
    record.vid = "t";
    v->EditDetails().TrustLevel = 4;
    agent_->Events().TrustfulVisitorChanged.Raise(&record);
    EXPECT_FALSE(Data("t", 1, VisitorGridModel::FlagRole).toBool());
    v->EditDetails().TrustLevel = 5;
    QSignalSpy changed(&Model(), &QAbstractItemModel::dataChanged);
    agent_->Events().TrustfulVisitorChanged.Raise(&record);
    agent_->Events().TrustfulVisitorChanged.Raise(&record);
    EXPECT_TRUE(Data("t", 1, VisitorGridModel::FlagRole).toBool());
    EXPECT_EQ(changed.count(), 1);
    // The hint: only for the current visitor chatting with me with a business text.
    pane_.calls.clear();
    v->Kind = 1;
    v->TrustedName = "王五";
    v->EditDetails().TrustedLoginName = "w5";
    v->EditDetails().UserType = "VIP";
    v->EditDetails().Business = "宽带续费";
    agent_->SetCurVisitor(v);
    pane_.calls.clear();
    agent_->Events().TrustfulVisitorChanged.Raise(&record);
    EXPECT_EQ(pane_.calls,
              (Ids{"refresh", "hint 姓名:王五  登录名:w5  用户类型:VIP  主动营销类型:宽带续费"}));
    // A name with a direction override cannot turn the rest of the hint.
    v->TrustedName = "\u202E王五";
    pane_.calls.clear();
    agent_->Events().TrustfulVisitorChanged.Raise(&record);
    EXPECT_EQ(pane_.calls, (Ids{"refresh",
                                "hint 姓名:\uFFFD王五  登录名:w5  用户类型:VIP  "
                                "主动营销类型:宽带续费"}));
    // A long name stands whole.
    const std::string longName = "王" + std::string(60, 'w');
    v->TrustedName = longName;
    pane_.calls.clear();
    agent_->Events().TrustfulVisitorChanged.Raise(&record);
    EXPECT_EQ(pane_.calls,
              (Ids{"refresh",
                   "hint 姓名:" + longName + "  登录名:w5  用户类型:VIP  主动营销类型:宽带续费"}));
    agent_->SetVisitorState(v, 3);
    pane_.calls.clear();
    agent_->Events().TrustfulVisitorChanged.Raise(&record);
    EXPECT_EQ(pane_.calls, (Ids{"refresh"}));
    bool answer = false;
    agent_->Events().QueryFlag.Raise(v, 3, answer);
    EXPECT_TRUE(answer);
}

TEST_F(VisitorListPanelTest, BlinkAndReset) {
    Visitor* v = AddVisitor("b", 2);
    Pass();
    v->UnansweredLine = true;
    panel_->SetVisitorGridRowOnChatComing(v);
    const int attention = Picture("b");
    EXPECT_TRUE(attention == 11 || attention == 13);
    panel_->SetVisitorGridRowOnChatComing(v);
    EXPECT_EQ(Picture("b"), 3);
    panel_->SetVisitorGridRowOnChatComing(v);
    v->NewMessageCount = 4;
    v->UnansweredSince = 12;
    panel_->ResetVisitorNewMsgState(v);
    EXPECT_EQ(Picture("b"), 3);
    EXPECT_FALSE(v->UnansweredLine);
    EXPECT_EQ(v->NewMessageCount, 0);
    EXPECT_EQ(v->UnansweredSince, -1);
    panel_->SetVisitorGridRowOnChatComing(v);
    EXPECT_EQ(Picture("b"), 3);
}

TEST_F(VisitorListPanelTest, HostileVisitorTextsStayText) {
    const std::string hostile = "<img src=x onerror=alert(1)>";
    Visitor* v = AddVisitor("h", 0);
    v->SetCardName(hostile);
    v->EnterUrl = "javascript:alert(1)";
    v->Alias = hostile;
    Pass();
    const QString typed = QString::fromStdString(hostile);
    EXPECT_EQ(Data("h", Col::Name, Qt::DisplayRole).toString(), typed);
    EXPECT_EQ(Data("h", Col::Name, Qt::ToolTipRole).toString(),
              QStringLiteral("<qt>&lt;img src=x onerror=alert(1)&gt;</qt>"));
    EXPECT_EQ(Data("h", Col::EntryPage, VisitorGridModel::EntryUrlRole).toString(), QString());
    EXPECT_EQ(Data("h", Col::EntryPage, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    agent_->SetCurVisitor(v);
    panel_->CopyCell("姓名");
    EXPECT_EQ(QApplication::clipboard()->text(), typed);
    panel_->Menu_CopyV_AllinfoClick();
    EXPECT_EQ(
        QApplication::clipboard()->text(),
        QString::fromUtf8("h,\"<img src=x onerror=alert(1)>\",0,\"<img src=x onerror=alert(1)>\","
                          "\"<img src=x onerror=alert(1)>\""));
}

TEST_F(VisitorListPanelTest, DialogsEditTheirLists) {
    TFrm_MulSortConfig sort({"状态", "访客ID", "IP地址"}, {"访客id"}, true);
    sort.ListAvailable->item(0)->setSelected(true);
    sort.ListAvailable->item(1)->setSelected(true);
    sort.AddClick();
    EXPECT_EQ(sort.SortList(), (Ids{"访客id", "状态"}));
    sort.ListSort->setCurrentRow(0);
    sort.UpClick();
    EXPECT_EQ(sort.SortList(), (Ids{"访客id", "状态"}));
    sort.DownClick();
    EXPECT_EQ(sort.SortList(), (Ids{"状态", "访客id"}));
    EXPECT_EQ(sort.ListSort->currentRow(), 1);
    sort.DefaultClick();
    EXPECT_EQ(sort.SortList(), (Ids{"状态", "访客ID"}));

    ColumnLayout layout = ParseColumnLayout("次数=30");
    TFrmConfigGridCols columns(layout, ParseColumnLayout("访客ID=60,次数=60,语种=60"));
    ASSERT_EQ(columns.Table->topLevelItemCount(), 3);
    EXPECT_EQ(columns.Choices().front(), (ColumnChoice{"次数", true, "30"}));
    columns.ShowAllClick(true);
    columns.Table->topLevelItem(1)->setText(2, QStringLiteral("250"));
    columns.OkClick();
    EXPECT_EQ(layout, (ColumnLayout{{"次数", 30}, {"访客ID", 60}, {"语种", 60}}));

    TFilterForm filter;
    filter.PrivilegeControl(false);
    filter.FormShow(false);
    EXPECT_TRUE(filter.CheckBox_Surfer->isHidden());
    EXPECT_TRUE(filter.CheckBox_ChatWithOthers->isHidden());
    filter.CheckBox_Offline->setChecked(false);
    filter.Button1Click();
    EXPECT_FALSE(AppConfig::FilterConfig::Instance().GetViewOffline());
    EXPECT_TRUE(AppConfig::FilterConfig::Instance().GetViewChatWithOthers());
}

}  // namespace

namespace {

TEST(VisitorCellText, ControlsAndDirectionOverridesAreNotObeyed) {
    EXPECT_EQ(ShownText("a\tb\r\nc"), QStringLiteral("a b  c"));
    EXPECT_EQ(ShownText("\u202Eevil\u202C"), QStringLiteral("\uFFFDevil\uFFFD"));
    EXPECT_EQ(ShownText("\u05E9\u05DC\u05D5\u05DD"), QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD"));
    EXPECT_EQ(ShownText(""), QString());
}

}  // namespace
