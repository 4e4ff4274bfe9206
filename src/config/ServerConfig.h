#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "Server": the chat server's address in use, the one kept for the next start,
// the configured server list, the update file's URL and the customer's web site.
// The login runner sets the addresses on its worker thread while the GUI thread may
// read them, so every value is kept under a lock; getters return copies.
class ServerConfig {
public:
    static constexpr const char* kSection = "Server";
    static constexpr const char* kBuiltInServerUrl = "http://chat.tarvo.example/velquin";
    static constexpr const char* kBuiltInWebSiteUrl = "http://www.tarvo.example/";
    static constexpr const char* kUpdateFilePath = "/product/VelquinUpdate/VelquinUpdate.inf";
    // A damaged count larger than this reads this many entries.
    static constexpr int32_t kMaxUrls = 4096;

    // Reads the section.
    explicit ServerConfig(Platform::IniFile ini);
    ServerConfig(const ServerConfig&) = delete;
    ServerConfig& operator=(const ServerConfig&) = delete;

    // The process-wide object (ConfigModule::Load must have run).
    static ServerConfig& Instance();

    std::vector<std::string> GetVelquinUrls() const;
    std::string GetCurrentUrl() const;
    std::string GetVelquinUrl() const;
    std::string GetUpdateUrl() const;
    std::string GetWebSiteUrl() const;

    void SetCurrentUrl(std::string url);
    void SetVelquinUrl(std::string url);
    void SetUpdateUrl(std::string url);

    // Appends the address in use to the list when it is not in it, writes the section
    // (one list entry: the persisted address) and hands the address in use to the
    // fastest-server detector. A failed file write skips the file writes after it and
    // is not reported; the detector is told in every case.
    void Save();

private:
    Platform::IniFile ini_;
    mutable std::mutex mutex_;
    std::vector<std::string> urls_;
    std::string currentUrl_;
    std::string velquinUrl_;
    std::string updateUrl_;
    std::string webSiteUrl_;
};

}  // namespace Kestrum::Velquin::AppConfig
