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
#include "ui/main/operatorchat/FaceTextEdit.h"
#include "ui/main/operatorchat/OperatorChatPage.h"
#include "ui/main/operators/OperatorTreePanel.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/main/visitors/VisitorListPanel.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

class MainFormScenario : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        folder_ = std::make_unique<Kestrum::Test::TempProgramFolder>();
        AppConfig::ConfigModule::Load();
        sim_.SetPollHoldMs(30000);
        ASSERT_TRUE(sim_.Start());
        agent_ = std::make_unique<BusinessAgent>();
        agent_->SetCompanyId("demo");
        env_ = std::make_shared<ChannelEnvironment>();
        // The channel posts to the window the process's link points at, as the program's.
        env_->mainWindow = MainWindowLink::Global();
        env_->SetHost(agent_.get());
        controller_ =
            agent_->AddController(std::make_unique<SRAgentController>("SID", sim_.BaseUrl(), env_));
        agent_->SetController(sim_.BaseUrl(), controller_);
        agent_->SetMainController(controller_);
        Operator* me = agent_->GetOwnOperator();
        me->LoginID = "demo";
        me->OperatorID = "op1";
        me->Permissions.Set(Operator::kTakeChatsFlag);
        me->Status = Operator::kStatusOnline;
        agent_->AddOperator(me->shared_from_this());
    }
    void TearDown() override {
        delete form_.data();
        sim_.StopScenario();
        agent_.reset();
        sim_.Stop();
        AppConfig::ConfigModule::Unload();
        folder_.reset();
    }
    // Runs the event loop until `done`; the limit guards a hang, it measures nothing.
    static bool PumpUntil(const std::function<bool()>& done) {
        QElapsedTimer guard;
        guard.start();
        while (!done()) {
            if (guard.elapsed() > 60000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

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

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder_;
    Sim::SimChatServer sim_;
    std::unique_ptr<BusinessAgent> agent_;
    std::shared_ptr<ChannelEnvironment> env_;
    SRAgentController* controller_ = nullptr;
    QPointer<TMainForm> form_;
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
