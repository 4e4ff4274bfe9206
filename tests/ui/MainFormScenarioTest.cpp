// End to end in one process: the main window over a session on a real channel to the
// simulated server playing its built-in scenario. The grid shows the scenario's visitors,
// the tree its operators; the quit sends the logout and the window closes with every
// channel thread ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "SimSessionFixture.h"
#include "config/ConfigModule.h"
#include "net/ChannelEnvironment.h"
#include "net/MainWindowLink.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/SRAgentController.h"
#include "net/SendMsgRetryThread.h"
#include "net/SendingLiveMessageAgent.h"
#include "platform/Dialogs.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "session/BusinessAgent.h"
#include "sim/ScenarioPlayer.h"
#include "sim/SimChatServer.h"
#include "support/TestSupport.h"
#include "ui/main/TMainForm.h"
#include "ui/widgets/FaceTextEdit.h"
#include "ui/main/operatorchat/OperatorChatPage.h"
#include "ui/main/operators/OperatorTreePanel.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/main/visitors/VisitorListPanel.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

class MainFormScenario : public Kestrum::Velquin::Test::SimSessionFixture {
protected:
    // The simulated server plays its built-in scenario to a shown window without a tray.
    bool StartScenarioWindow() {
        Sim::ScenarioOptions options;
        options.seed = 7;
        options.timeScale = 10;
        options.me = "op1";
        std::string error;
        if (!sim_.PlayScenario(Sim::DefaultScenarioText(), options, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        TMainForm::Parts parts;
        parts.trayAvailable = [] { return false; };
        form_ = new TMainForm(agent_.get(), parts);
        form_->show();
        return true;
    }
};

TEST_F(MainFormScenario, VisitorsAndOperatorsShowAndTheQuitLogsOutAndCloses) {
    ASSERT_TRUE(StartScenarioWindow());
    form_->setAttribute(Qt::WA_DeleteOnClose);

    // The company's operators in the tree, the arriving visitors in the grid.
    QTreeWidget* tree = form_->OperatorTree()->TreeViewGroup;
    ASSERT_TRUE(PumpUntil([&] {
        return !tree->findItems(QString::fromUtf8("王芳"), Qt::MatchContains | Qt::MatchRecursive)
                    .isEmpty();
    }));
    VisitorListPanel* list = form_->VisitorList();
    ASSERT_TRUE(PumpUntil([&] {
        return list->SelectQueueGridRowByVisitorID("v1") >= 0 &&
               list->SelectQueueGridRowByVisitorID("v2") >= 0;
    }));
    EXPECT_GE(list->Model()->rowCount(), 2);
    EXPECT_EQ(form_->StatusPanelText(6), QString::fromUtf8("商家登录名:demo"));

    // Quit with nothing open: no question, the logout goes out, the window closes.
    const size_t logoutsBefore = sim_.CountCmd(302);
    QElapsedTimer quit;
    quit.start();
    form_->MenuItem_QuitClick();
    EXPECT_FALSE(form_->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return form_.isNull(); })) << "the window never closed";
    RecordProperty("CloseAfterQuitMs", std::to_string(quit.elapsed()));
    EXPECT_GT(sim_.CountCmd(302), logoutsBefore);
    // The forced close stopped the channel: every one of its threads ends.
    ASSERT_TRUE(PumpUntil([&] {
        return !controller_->GetReceivingAgent()->IsRunning() &&
               !controller_->GetSendingAgent()->IsRunning() &&
               !controller_->GetRetryThread(SRAgentController::RetryThreadId::A)->IsRunning() &&
               !controller_->GetRetryThread(SRAgentController::RetryThreadId::B)->IsRunning() &&
               !controller_->GetRetryThread(SRAgentController::RetryThreadId::C)->IsRunning();
    }));
}

TEST_F(MainFormScenario, TheOperatorChatRefusesAWordTheServerListed) {
    auto* dialogs = new Platform::RecordingDialogs;
    Platform::SetDialogs(std::unique_ptr<Platform::Dialogs>(dialogs));
    ASSERT_TRUE(StartScenarioWindow());
    // The server's word list arrives with the company's settings.
    ASSERT_TRUE(PumpUntil([&] { return agent_->GetServerSettings().sensitiveWordsOn; }));

    OperatorChatPage* page = form_->OperatorChat();
    page->Input()->insertPlainText(QString::fromUtf8("这是假货吗"));
    page->SendButton()->click();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].text.find("(假货)"), std::string::npos) << dialogs->shown[0].text;
    EXPECT_EQ(page->Input()->CodeText(), "这是假货吗") << "the line stays in the input";
    Platform::SetDialogs(nullptr);
}

}  // namespace
