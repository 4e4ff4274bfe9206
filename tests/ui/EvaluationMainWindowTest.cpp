// Chat evaluation inside the main window over a session on a real channel to the simulated
// server: a pushed subject list reaches the subject trees, a chat waiting for evaluation
// opens the evaluation window and fills the queue combo, and the tools menu opens the
// subject manager.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>

#include "SimSessionFixture.h"
#include "config/EvalueConfig.h"
#include "protocol/down/PermissionFlags.h"
#include "session/SessionLists.h"
#include "sim/SimEvaluations.h"
#include "ui/evaluation/EvaluationCenter.h"
#include "ui/evaluation/EvaluationWindow.h"
#include "ui/evaluation/SubjectPanel.h"
#include "ui/main/TMainForm.h"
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
    Sim::SimEvaluations(sim_).PushSubjects(
        "<dir na='推送'><subject id='7' oid='1'>新主题</subject></dir>");
    ASSERT_TRUE(PumpUntil([&] {
        return center->Panel()->Tree()->FindNodeByPath("推送/新主题") != nullptr &&
               center->Window()->Tree()->FindNodeByPath("推送/新主题") != nullptr;
    }));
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

}  // namespace
}  // namespace Kestrum::Velquin
