#pragma once
// A session object with the logged-in operator, colleagues and skill groups, a channel that
// keeps the commands posted to it, and a view that mirrors the operator tree and checks
// that it is only told about entries that exist. Shared by the tree's tests with and
// without a display.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/ConfigModule.h"
#include "net/AgentChannel.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "protocol/up/LMUpMessage.h"
#include "session/BusinessAgent.h"
#include "session/OperatorTree.h"
#include "support/TestSupport.h"

namespace Kestrum::Velquin::Test {

// A channel without threads that keeps the codes of the commands posted to it.
class CodeChannel : public AgentChannel {
public:
    bool PostCommand(std::unique_ptr<LMUpMessage> command) override {
        codes.push_back(command->GetCode());
        urls.push_back(command->GetUrl());
        return true;
    }
    std::string GetBaseUrl() const override { return "http://tree.example"; }
    void SetBaseUrl(std::string) override {}
    std::string GetSessionId() const override { return "S"; }
    void SetSessionId(std::string) override {}
    void Activate() override {}
    void Deactivate() override {}
    void Stop() override {}
    void SetPollRate(float) override {}
    std::vector<int32_t> codes;
    std::vector<std::string> urls;
};

// Mirrors the entries the tree announces; every announcement must name a live entry.
class MirrorView : public OperatorTreeView {
public:
    void BeginUpdate() override { ++brackets; }
    void EntryAdded(const OperatorTreeEntry& entry) override {
        EXPECT_TRUE(!entry.Parent || live.count(entry.Parent)) << entry.Caption;
        live.insert(&entry);
    }
    void EntryChanged(const OperatorTreeEntry& entry) override {
        EXPECT_TRUE(live.count(&entry)) << entry.Caption;
        changed.push_back(entry.Caption);
    }
    void EntryRemoving(const OperatorTreeEntry& entry) override {
        EXPECT_TRUE(live.count(&entry)) << entry.Caption;
        Drop(entry);
    }
    void Cleared() override { live.clear(); }
    void ChildrenSorted(const OperatorTreeEntry* parent) override {
        EXPECT_TRUE(!parent || live.count(parent));
    }
    void Drop(const OperatorTreeEntry& entry) {
        for (const auto& child : entry.Children) Drop(*child);
        live.erase(&entry);
    }

    std::set<const OperatorTreeEntry*> live;
    std::vector<std::string> changed;
    int brackets = 0;
};

class OperatorTreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        folder_ = std::make_unique<Kestrum::Test::TempProgramFolder>();
        folder_->Write("Config.ini", "[General]\r\nCurProgameVer=QUARVEN\r\n");
        AppConfig::ConfigModule::Load();
        agent_ = std::make_unique<BusinessAgent>();
        me_ = agent_->GetOwnOperator();
        me_->OperatorID = "me";
        me_->Name = "小王";
        me_->Skills = "mine";  // a group nobody knows: the own entry is left out
        me_->Status = Operator::kStatusOnline;
        me_->Permissions.Set(Operator::kTakeChatsFlag);
        agent_->AddOperator(me_->shared_from_this());
        auto channel = std::make_unique<CodeChannel>();
        channel_ = channel.get();
        agent_->AddChannel(std::move(channel));
        agent_->SetController(channel_->GetBaseUrl(), channel_);
        agent_->SetMainController(channel_);
    }
    void TearDown() override {
        agent_.reset();
        AppConfig::ConfigModule::Unload();
        folder_.reset();
    }

    Operator* AddOperator(const std::string& id, const std::string& name, int status,
                          const std::string& skills = "g1", int chats = 0,
                          int role = Operator::kRoleOperator) {
        auto op = std::make_shared<Operator>(id);
        op->Name = name;
        op->Status = status;
        op->Skills = skills;
        op->Role = role;
        op->SetChatCount(chats);
        agent_->AddOperator(op);
        return agent_->FindOperator(id);
    }
    TSkill* AddGroup(const std::string& id, const std::string& name,
                     const std::string& parent = "null") {
        return agent_->SkillList.AddSkill(id, name, "", parent, 0);
    }
    void MakeAdmin(bool admin) {
        me_->Role = admin ? Operator::kRoleAdministrator : Operator::kRoleOperator;
    }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder_;
    std::unique_ptr<BusinessAgent> agent_;
    Operator* me_ = nullptr;
    CodeChannel* channel_ = nullptr;
};

}  // namespace Kestrum::Velquin::Test
