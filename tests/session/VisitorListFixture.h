#pragma once
// A session object with a few operators and helpers to make visitors in a given state,
// shared by the visitor-list tests (with and without a display).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/ConfigModule.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "session/BusinessAgent.h"
#include "support/TestSupport.h"

namespace Kestrum::Velquin::Test {

// A clock the test moves by hand.
class ManualClock : public SessionClock {
public:
    int64_t NowMs() const override { return now; }
    int64_t TickMs() const override { return tick; }
    int64_t LocalOffsetSeconds(int64_t) const override { return 0; }
    int64_t now = 0;
    int64_t tick = 0;
};

class VisitorListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        folder_ = std::make_unique<Kestrum::Test::TempProgramFolder>();
        folder_->Write("Config.ini", ConfigText());
        AppConfig::ConfigModule::Load();
        agent_ = std::make_unique<BusinessAgent>();
        clock_ = std::make_shared<ManualClock>();
        agent_->SetClock(clock_);
        me_ = agent_->GetOwnOperator();
        me_->OperatorID = "me";
        me_->Name = "小王";
        me_->Permissions.Set(Operator::kTakeChatsFlag);
        agent_->AddOperator(me_->shared_from_this());
    }
    void TearDown() override {
        agent_.reset();
        AppConfig::ConfigModule::Unload();
        folder_.reset();
    }
    virtual std::string ConfigText() const { return "[General]\r\nCurProgameVer=QUARVEN\r\n"; }

    Operator* AddOperator(const std::string& id, const std::string& name, int role) {
        auto op = std::make_shared<Operator>(id);
        op->Name = name;
        op->Role = role;
        agent_->AddOperator(op);
        return agent_->FindOperator(id);
    }
    // A visitor in `state`, the grid-update queue left as SetVisitorState leaves it.
    Visitor* AddVisitor(const std::string& id, int state) {
        Visitor* v = agent_->AddVisitor(id);
        agent_->SetVisitorState(v, state);
        return v;
    }
    // Opens a chat of the visitor with `op` (and further participants by ID).
    ChattingActivity* OpenChat(Visitor* v, Operator* op, std::vector<std::string> others = {}) {
        auto* chat = agent_->AddActivity(std::make_unique<ChattingActivity>(0, v, op, false, true));
        chat->SetParticipants(std::move(others));
        v->CurChat = chat;
        return chat;
    }
    // An ended chat of the visitor with `op`.
    void EndedChat(Visitor* v, Operator* op, const std::string& recordId) {
        auto* chat =
            agent_->AddActivity(std::make_unique<ChattingActivity>(0, v, op, false, false));
        chat->RecordID = recordId;
        v->PastChats.push_back(chat);
    }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder_;
    std::unique_ptr<BusinessAgent> agent_;
    std::shared_ptr<ManualClock> clock_;
    Operator* me_ = nullptr;
};

}  // namespace Kestrum::Velquin::Test
