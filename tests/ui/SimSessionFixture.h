#pragma once
// A session object on a real channel to the simulated chat server, in one process, for the
// tests that drive the main window over it: the logged-in operator "op1" may take chats.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <memory>

#include "config/ConfigModule.h"
#include "net/ChannelEnvironment.h"
#include "net/MainWindowLink.h"
#include "net/SRAgentController.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "session/BusinessAgent.h"
#include "sim/SimChatServer.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"
#include "ui/main/TMainForm.h"
#include "ui/widgets/ChatView.h"

namespace Kestrum::Velquin::Test {

class SimSessionFixture : public ::testing::Test {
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
    static bool PumpUntil(const std::function<bool()>& done,
                          int limitMs = Kestrum::Test::WaitLimitMs(60000)) {
        QElapsedTimer guard;
        guard.start();
        while (!done()) {
            if (guard.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder_;
    Sim::SimChatServer sim_;
    std::unique_ptr<BusinessAgent> agent_;
    std::shared_ptr<ChannelEnvironment> env_;
    SRAgentController* controller_ = nullptr;
    QPointer<TMainForm> form_;
};

}  // namespace Kestrum::Velquin::Test
