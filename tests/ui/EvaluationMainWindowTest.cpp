// Chat evaluation inside the main window over a session on a real channel to the simulated
// server: a pushed subject list reaches the subject trees, a chat waiting for evaluation
// opens the evaluation window and fills the queue combo, the tools menu opens the subject
// manager, and the evaluation action and the subject panel follow the current chat as it
// changes, with no timer.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "SimSessionFixture.h"
#include "config/EvalueConfig.h"
#include "config/FilterConfig.h"
#include "platform/Dialogs.h"
#include "protocol/down/PermissionFlags.h"
#include "session/Operator.h"
#include "session/SessionLists.h"
#include "session/Visitor.h"
#include "sim/ScenarioTwoVisitors.h"
#include "sim/SimEvaluations.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/evaluation/EvaluationCenter.h"
#include "ui/evaluation/EvaluationWindow.h"
#include "ui/evaluation/SubjectPanel.h"
#include "ui/main/TMainForm.h"
#include "ui/main/visitors/VisitorFilterModel.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/records/SubjectTreeView.h"

namespace Kestrum::Velquin {
namespace {

class EvaluationMainWindow : public Test::SimSessionFixture {
protected:
    void Open() {
        TMainForm::Parts parts;
        parts.trayAvailable = [] { return false; };
        form_ = new TMainForm(agent_.get(), parts);
        form_->show();
    }
};

TEST_F(EvaluationMainWindow, PushedSubjectListReachesBothSubjectTrees) {
    Open();
    EvaluationCenter* center = form_->Evaluation();
    ASSERT_NE(center, nullptr);
    // The list asked for at the start arrives first, so the push is the last word.
    ASSERT_TRUE(PumpUntil([&] { return center->Model() != nullptr; }));
    // The evaluation window is open on a record with nothing ticked, its tree folded.
    agent_->Events().WaitForEvalueComing.Raise(
        agent_->WaitingEvaluations.Add("v1", "r1", "ck1", "张三", "", 5, "", "", false), 1, true);
    ASSERT_TRUE(center->Window()->isVisible());
    auto* windowButton = center->Window()->findChild<QToolButton*>("ToolButton_FullExpand");
    ASSERT_NE(windowButton, nullptr);
    windowButton->click();
    Sim::SimEvaluations(sim_).PushSubjects(
        "<dir na='推送'><subject id='7' oid='1'>新主题</subject><dir na='子'><subject id='8' "
        "oid='1'>深</subject></dir></dir>");
    ASSERT_TRUE(PumpUntil([&] {
        return center->Panel()->Tree()->FindNodeByPath("推送/新主题") != nullptr &&
               center->Window()->Tree()->FindNodeByPath("推送/新主题") != nullptr;
    }));
    // The trees of the window and the evaluation window show their top level open and the
    // level below closed, as their buttons say.
    QWidget* history = form_->findChild<QWidget*>("TabSheetHistory");
    ASSERT_NE(history, nullptr);
    struct Row {
        SubjectTreeView* tree;
        QToolButton* button;
    };
    const Row historyTree{history->findChild<SubjectTreeView*>("TreeView_Subject"),
                          history->findChild<QToolButton*>("ToolButton_ExpandSubject")};
    const Row panelTree{center->Panel()->Tree(),
                        center->Panel()->findChild<QToolButton*>("ToolButton_Subject_FullExpand")};
    const Row windowTree{center->Window()->Tree(), windowButton};
    for (const Row& r : {historyTree, panelTree, windowTree}) {
        ASSERT_NE(r.tree, nullptr);
        ASSERT_NE(r.button, nullptr);
        ASSERT_NE(r.tree->FindNodeByPath("推送/子"), nullptr);
        EXPECT_TRUE(r.tree->FindNodeByPath("推送")->isExpanded());
        EXPECT_FALSE(r.tree->FindNodeByPath("推送/子")->isExpanded());
        EXPECT_EQ(r.button->text().toStdString(), "-");
    }
    // The first click on a button folds its tree, the next opens all of it; the evaluation
    // window's button goes on from the fold it made before the list came. (The record
    // pane's button waits for a chat record to be shown.)
    for (const Row& r : {panelTree, windowTree}) {
        SCOPED_TRACE(r.button->objectName().toStdString());
        const bool firstOpens = r.tree == windowTree.tree;
        for (const bool open : {firstOpens, !firstOpens}) {
            r.button->click();
            EXPECT_EQ(r.tree->FindNodeByPath("推送")->isExpanded(), open);
            EXPECT_EQ(r.tree->FindNodeByPath("推送/子")->isExpanded(), open);
            // A screen reader hears the caption the button shows.
            EXPECT_EQ(r.button->text().toStdString(), open ? "-" : "+");
            EXPECT_EQ(r.button->accessibleName(), r.button->text());
        }
    }
    // The record pane's button is named after its hint, and keeps it.
    EXPECT_EQ(historyTree.button->accessibleName().toStdString(), "扩展或收缩主题");
}

TEST_F(EvaluationMainWindow, WaitingChatOpensTheWindowAndFillsTheQueue) {
    AppConfig::EvalueConfig::Instance().SetChatEndBeginEvalue(true);
    Open();
    TWaitForEvalue* entry =
        agent_->WaitingEvaluations.Add("v1", "r1", "ck1", "张三", "", 5, "", "", false);
    agent_->Events().WaitForEvalueComing.Raise(entry, 1, true);
    EXPECT_TRUE(form_->Evaluation()->Window()->isVisible());
    EXPECT_EQ(form_->Evaluation()->Window()->CurrentKey(), "r1");
    QComboBox* combo = form_->VisitorList()->ComboBox_WaitForEvalue;
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0).toStdString(), "等待我评估的访客(1个)");
    // Closing the window keeps the record waiting.
    form_->Evaluation()->Window()->close();
    EXPECT_EQ(agent_->WaitingEvaluations.Count(), 1);
}

// Chats waiting for evaluation come and go while the queue's list is open: the open list
// takes the height of its lines each time, so every line shows whole and no empty room
// stays below them.
TEST_F(EvaluationMainWindow, TheOpenQueueListFitsItsLinesAsChatsComeAndGo) {
    Open();
    QComboBox* combo = form_->VisitorList()->ComboBox_WaitForEvalue;
    QAbstractItemView* list = combo->view();
    auto queue = [&](const char* visitor, const char* record, const char* name) {
        TWaitForEvalue* entry =
            agent_->WaitingEvaluations.Add(visitor, record, visitor, name, "", 0, "", "", false);
        agent_->Events().WaitForEvalueComing.Raise(entry, 1, false);
    };
    // Every line lies whole within the height the list shows, which holds less than one
    // line more.
    auto fits = [&] {
        const int shown = list->viewport()->height();
        int lines = 0;
        for (int row = 0; row < combo->count(); ++row) {
            const QRect line = list->visualRect(combo->model()->index(row, 0));
            if (line.top() < 0 || line.bottom() >= shown) return false;
            lines += line.height();
        }
        return shown - lines < list->sizeHintForRow(0);
    };
    auto report = [&] {
        std::string text = std::to_string(combo->count()) + " lines in " +
                           std::to_string(list->viewport()->height()) + " px:";
        for (int row = 0; row < combo->count(); ++row) {
            const QRect line = list->visualRect(combo->model()->index(row, 0));
            text += " " + std::to_string(line.top()) + ".." + std::to_string(line.bottom());
        }
        return text;
    };
    queue("v1", "r1", "张三");
    ASSERT_EQ(combo->count(), 2);
    combo->showPopup();
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(fits()) << report();

    queue("v2", "r2", "李四");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_TRUE(PumpUntil(fits)) << "a chat ended while the list was open: " << report();
    queue("v3", "r3", "王五");
    EXPECT_TRUE(PumpUntil(fits)) << report();

    agent_->WaitingEvaluations.Remove("r1");
    agent_->WaitingEvaluations.Remove("r2");
    form_->Evaluation()->UpdateWaitForEvalueCombo(nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_TRUE(PumpUntil(fits)) << "two chats evaluated while the list was open: " << report();
    EXPECT_TRUE(list->isVisible()) << "the list stays open";
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->hidePopup();
}

TEST_F(EvaluationMainWindow, ToolsMenuEntryOpensTheSubjectManager) {
    agent_->GetOwnOperator()->Permissions.Set(PermissionFlags::kManageChatSubjects);
    Open();
    QString opened;
    form_->Evaluation()->runDialog = [&](QWidget* dialog) {
        opened = dialog->windowTitle();
        dialog->close();
    };
    QAction* entry = form_->Action("N21");
    ASSERT_NE(entry, nullptr);
    entry->setEnabled(true);
    entry->trigger();
    EXPECT_EQ(opened.toStdString(), "对话主题管理");
}

// The two record managers of the tools menu: refused with their own box without the
// right, opened with it.
TEST_F(EvaluationMainWindow, ToolsMenuManagersAskForTheirRight) {
    auto recording = std::make_unique<Platform::RecordingDialogs>();
    Platform::RecordingDialogs* boxes = recording.get();
    Platform::SetDialogs(std::move(recording));
    Open();
    agent_->GetOwnOperator()->Role = Operator::kRoleOperator;
    std::string opened;
    form_->Evaluation()->runDialog = [&](QWidget* dialog) {
        opened = dialog->windowTitle().toStdString();
        dialog->close();
    };
    struct Row {
        const char* entry;
        PermissionFlags::Flag right;
        const char* refusal;
        const char* dialog;
    };
    for (const Row& r : {Row{"N21", PermissionFlags::kManageChatSubjects,
                             "您没有修改对话主题的权限！", "对话主题管理"},
                         Row{"N23", PermissionFlags::kManageCardCategories,
                             "您没有修改名片分类的权限！", "名片分类管理"}}) {
        SCOPED_TRACE(r.entry);
        QAction* entry = form_->Action(r.entry);
        ASSERT_NE(entry, nullptr);
        entry->setEnabled(true);
        agent_->GetOwnOperator()->Permissions.Set(r.right, false);
        opened.clear();
        entry->trigger();
        ASSERT_FALSE(boxes->shown.empty());
        EXPECT_EQ(boxes->shown.back().text, r.refusal);
        EXPECT_EQ(opened, "");

        agent_->GetOwnOperator()->Permissions.Set(r.right, true);
        // The card-category manager runs modally: it is closed once it is up.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->windowTitle().toStdString();
                dialog->reject();
            }
        });
        poll.start(10);
        entry->trigger();
        EXPECT_EQ(opened, r.dialog);
    }
    form_->Evaluation()->runDialog = nullptr;
    Platform::SetDialogs(nullptr);
}

// The evaluation action and the open panel follow the current chat the moment it
// changes: no timer runs for them, and no event loop turns between a change and the check.
TEST_F(EvaluationMainWindow, TheActionAndThePanelFollowTheChatWithoutATimer) {
    Sim::ScenarioOptions options;
    options.me = "op1";
    std::string error;
    ASSERT_TRUE(sim_.PlayScenario(
        std::string(Sim::TwoAskingVisitorsScript()) +
            "on 308 +200 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now "
            "mid=rec-$visitorID\n",
        options, &error))
        << error;
    Open();
    EvaluationCenter* center = form_->Evaluation();
    SubjectPanel* panel = center->Panel();
    QAction* evaluate = center->EvaluateAction();
    for (QTimer* timer : center->findChildren<QTimer*>()) EXPECT_FALSE(timer->isActive());

    // The action's two faces: the chat tool bar's button and the visitor menu's entry.
    ChatWorkspace* pane = form_->ChatPane();
    auto* button = pane->findChild<QToolButton*>("ToolButton_EvaluateChat");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "点评这个访客");
    EXPECT_EQ(button->accessibleName().toStdString(), "点评这个访客");
    EXPECT_TRUE(form_->VisitorList()->GridPopupMenu()->actions().contains(evaluate));
    EXPECT_EQ(evaluate->text().toStdString(), "对话评估");

    ASSERT_TRUE(PumpUntil([&] {
        Visitor* v = agent_->FindVisitor("v1");
        return v && v->GetState() == 1;
    }));
    EXPECT_FALSE(evaluate->isEnabled()) << "a visitor asking has no chat to evaluate";
    agent_->ActionPickVisitor(agent_->FindVisitor("v1"));
    Visitor* v1 = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        v1 = agent_->FindVisitor("v1");
        return v1 && v1->GetState() == 2 && agent_->GetCurVisitor() == v1;
    }));
    EXPECT_TRUE(evaluate->isEnabled());
    // State changes, each checked at once.
    agent_->SetVisitorState(v1, 9);
    EXPECT_FALSE(evaluate->isEnabled());
    agent_->SetVisitorState(v1, 2);
    EXPECT_TRUE(evaluate->isEnabled());

    // Opening: 390 x 280 at the bottom right of the chat pane, above its tool bar.
    v1->EditDetails().ChatMemo = "先记下";
    evaluate->trigger();
    ASSERT_TRUE(panel->IsOpen());
    EXPECT_FALSE(evaluate->isEnabled()) << "the open panel";
    const int toolBar = pane->ChatToolBar()->height();
    EXPECT_GT(toolBar, 0);
    EXPECT_EQ(panel->geometry(),
              QRect(pane->width() - 390 - 3, pane->height() - toolBar - 280 - 3, 390, 280));
    const QColor window = QApplication::palette().color(QPalette::Base);
    EXPECT_EQ(panel->Memo()->toPlainText().toStdString(), "先记下");
    EXPECT_EQ(panel->Tree()->palette().color(QPalette::Base), window);

    // A state in which the chat cannot be evaluated greys and empties the panel; the chat
    // keeps its comment, which comes back with an evaluable state.
    agent_->SetVisitorState(v1, 12);
    EXPECT_FALSE(panel->SubmitButton()->isEnabled());
    EXPECT_EQ(panel->Caption()->accessibleName().toStdString(), "不能进行对话评估");
    EXPECT_TRUE(panel->Memo()->toPlainText().isEmpty());
    EXPECT_EQ(panel->Grid()->rowCount(), 0);
    for (QWidget* box : {static_cast<QWidget*>(panel->Tree()), static_cast<QWidget*>(panel->Memo()),
                         static_cast<QWidget*>(panel->Grid())})
        EXPECT_NE(box->palette().color(QPalette::Base), window) << box->objectName().toStdString();
    EXPECT_EQ(v1->Details().ChatMemo, "先记下");
    agent_->SetVisitorState(v1, 2);
    EXPECT_TRUE(panel->SubmitButton()->isEnabled());
    EXPECT_EQ(panel->Memo()->toPlainText().toStdString(), "先记下");
    EXPECT_EQ(panel->Memo()->palette().color(QPalette::Base), window);

    // No current visitor greys it too; closing the panel gives the action back.
    agent_->SetCurVisitor(nullptr);
    EXPECT_EQ(panel->Caption()->accessibleName().toStdString(), "不能进行对话评估");
    EXPECT_FALSE(evaluate->isEnabled());
    agent_->SetCurVisitor(v1);
    EXPECT_FALSE(evaluate->isEnabled());
    panel->hide();
    EXPECT_TRUE(evaluate->isEnabled());
    for (QTimer* timer : center->findChildren<QTimer*>()) EXPECT_FALSE(timer->isActive());
}

// The hint under the panel belongs to the submission of the chat it came with: a refused
// submission of one chat says so there, and bringing up another chat takes it away.
TEST_F(EvaluationMainWindow, TheSubmissionHintStaysWithItsChat) {
    Sim::SimEvaluations evaluations(sim_);
    evaluations.AnswerEvaluations(Sim::SimEvaluations::Answer::Refuse);
    Sim::ScenarioOptions options;
    options.me = "op1";
    std::string error;
    ASSERT_TRUE(sim_.PlayScenario(
        std::string(Sim::TwoAskingVisitorsScript()) +
            "on 308 +200 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now "
            "mid=rec-$visitorID\n",
        options, &error))
        << error;
    Open();
    SubjectPanel* panel = form_->Evaluation()->Panel();
    auto chatting = [&](const char* id) {
        Visitor* v = agent_->FindVisitor(id);
        return v && v->GetState() == 2;
    };
    for (const char* id : {"v1", "v2"}) {
        ASSERT_TRUE(PumpUntil([&] {
            Visitor* v = agent_->FindVisitor(id);
            return v && v->GetState() == 1;
        }));
        agent_->ActionPickVisitor(agent_->FindVisitor(id));
        ASSERT_TRUE(PumpUntil([&] { return chatting(id); }));
    }
    VisitorListPanel* list = form_->VisitorList();
    AppConfig::FilterConfig::Instance().SetViewChatWithMe(true);
    list->FilterQueueGrid();
    auto clickRow = [&](const char* id) {
        ASSERT_TRUE(PumpUntil([&] { return list->SelectQueueGridRowByVisitorID(id) >= 0; }));
        QAbstractItemModel* model = list->Proxy()->sourceModel();
        const QModelIndex at =
            list->Proxy()->mapFromSource(model->index(list->SelectQueueGridRowByVisitorID(id), 1));
        ASSERT_TRUE(at.isValid()) << id;
        list->ClickRow(at.row());
        ASSERT_EQ(agent_->GetCurVisitor(), agent_->FindVisitor(id));
    };
    ASSERT_NO_FATAL_FAILURE(clickRow("v1"));
    form_->Evaluation()->EvaluateAction()->trigger();
    ASSERT_TRUE(panel->IsOpen());
    ASSERT_TRUE(panel->SubmitButton()->isEnabled());
    QTest::mouseClick(panel->SubmitButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->Hint()->isVisibleTo(panel));
    ASSERT_TRUE(
        PumpUntil([&] { return panel->Hint()->text().startsWith(QStringLiteral("提示")); }));
    EXPECT_TRUE(panel->Hint()->isVisibleTo(panel));

    ASSERT_NO_FATAL_FAILURE(clickRow("v2"));
    ASSERT_TRUE(panel->IsOpen());
    EXPECT_FALSE(panel->Hint()->isVisibleTo(panel));
}

}  // namespace
}  // namespace Kestrum::Velquin
