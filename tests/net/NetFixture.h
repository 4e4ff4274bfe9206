#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/ConfigModule.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "sim/SimChatServer.h"
#include "support/LogText.h"
#include "support/TestSupport.h"

namespace Kestrum::Test {

// A temporary program folder whose Config.ini holds `ini` (by default: no proxy), the
// settings loaded from it, and one simulated chat server.
class NetFixture : public ::testing::Test {
protected:
    explicit NetFixture(std::string ini = "[Proxy]\r\nType=1\r\n") : ini_(std::move(ini)) {}

    void SetUp() override {
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        folder_ = std::make_unique<TempProgramFolder>();
        folder_->Write("Config.ini", ini_);
        Velquin::AppConfig::ConfigModule::Load();
        ASSERT_TRUE(sim_.Start());
    }
    void TearDown() override {
        sim_.Stop();
        Velquin::AppConfig::ConfigModule::Unload();
        folder_.reset();
    }

    std::string ini_;
    std::unique_ptr<TempProgramFolder> folder_;
    Sim::SimChatServer sim_;
};

// A port on loopback with nothing listening on it.
int ClosedPort();

}  // namespace Kestrum::Test
