#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "config/ConfigModule.h"
#include "platform/IniFile.h"
#include "platform/SecretStoreMemory.h"
#include "support/TestSupport.h"

namespace Kestrum::Test {

// A temporary program folder with its own "Config.ini", an in-memory secret store and
// no proxy in the environment; the settings are unloaded at the end of each test.
class ConfigFixture : public ::testing::Test {
protected:
    ConfigFixture() {
        auto store = std::make_unique<Platform::SecretStoreMemory>();
        secrets_ = store.get();
        Platform::SecretStore::Set(std::move(store));
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
            ::unsetenv(name);
    }
    ~ConfigFixture() override {
        while (Velquin::AppConfig::ConfigModule::IsLoaded())
            Velquin::AppConfig::ConfigModule::Unload();
    }

    Platform::IniFile Ini() const { return Platform::IniFile(dir_.File("Config.ini")); }
    void WriteConfig(const std::string& bytes) const { dir_.Write("Config.ini", bytes); }
    std::string ReadConfig() const { return dir_.Read("Config.ini"); }

    // Loads and unloads the whole settings module once.
    static void RoundTrip() {
        Velquin::AppConfig::ConfigModule::Load();
        Velquin::AppConfig::ConfigModule::Unload();
    }

    // A file of tests/data/config.
    static std::string Fixture(const std::string& name) {
        auto path =
            std::filesystem::path(VELQUIN_TEST_DATA_DIR) / "config" / name;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TempProgramFolder dir_;
    Platform::SecretStoreMemory* secrets_ = nullptr;
};

}  // namespace Kestrum::Test
