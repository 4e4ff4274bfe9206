#include "config/ServerConfig.h"

#include <algorithm>
#include <map>

#include "platform/AsciiText.h"
#include "util/Loger.h"
#include "util/SharedState.h"

namespace Kestrum::Velquin::AppConfig {
namespace {

std::string ListKey(int32_t index) {
    return "VelquinUrls." + std::to_string(index);
}

}  // namespace

ServerConfig::ServerConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    const int32_t count = ini_.ReadInteger(kSection, "VelquinUrlsCount", 0);
    // The entries from one reading of the section: a damaged count must not make the
    // start read the whole file thousands of times.
    const std::map<std::string, std::string> section = ini_.ReadSection(kSection);
    for (int32_t i = 0; i < std::min(count, kMaxUrls); ++i) {
        const auto it = section.find(Platform::AsciiLowerCopy(ListKey(i)));
        urls_.push_back(it != section.end() ? it->second : std::string(kBuiltInServerUrl));
    }
    const int32_t index = ini_.ReadInteger(kSection, "CurVelquinUrlIndex", 0);
    // Any index below the count selects the first entry; the index only decides
    // between the list and the built-in server.
    currentUrl_ = (index < count && !urls_.empty()) ? urls_.front() : kBuiltInServerUrl;
    velquinUrl_ = currentUrl_;
    updateUrl_ =
        ini_.ReadString(kSection, "UpdateUrl", std::string(kBuiltInServerUrl) + kUpdateFilePath);
    webSiteUrl_ = ini_.ReadString(kSection, "WebSiteUrl", kBuiltInWebSiteUrl);
}

std::vector<std::string> ServerConfig::GetVelquinUrls() const {
    std::lock_guard lock(mutex_);
    return urls_;
}

std::string ServerConfig::GetCurrentUrl() const {
    std::lock_guard lock(mutex_);
    return currentUrl_;
}

std::string ServerConfig::GetVelquinUrl() const {
    std::lock_guard lock(mutex_);
    return velquinUrl_;
}

std::string ServerConfig::GetUpdateUrl() const {
    std::lock_guard lock(mutex_);
    return updateUrl_;
}

std::string ServerConfig::GetWebSiteUrl() const {
    std::lock_guard lock(mutex_);
    return webSiteUrl_;
}

void ServerConfig::SetCurrentUrl(std::string url) {
    std::lock_guard lock(mutex_);
    currentUrl_ = std::move(url);
}

void ServerConfig::SetVelquinUrl(std::string url) {
    std::lock_guard lock(mutex_);
    velquinUrl_ = std::move(url);
}

void ServerConfig::SetUpdateUrl(std::string url) {
    std::lock_guard lock(mutex_);
    updateUrl_ = std::move(url);
}

void ServerConfig::Save() {
    size_t length;
    std::string current, persisted, update, webSite;
    {
        std::lock_guard lock(mutex_);
        if (std::find(urls_.begin(), urls_.end(), currentUrl_) == urls_.end())
            urls_.push_back(currentUrl_);
        length = urls_.size();
        current = currentUrl_;
        persisted = velquinUrl_;
        update = updateUrl_;
        webSite = webSiteUrl_;
    }
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    // Only the first entry is rewritten; stale entries beyond the list are removed,
    // the ones inside it stay and are ignored because the count is 1.
    const int32_t old = std::min(ini_.ReadInteger(kSection, "VelquinUrlsCount", 0), kMaxUrls);
    std::vector<std::string> stale;
    for (int32_t i = static_cast<int32_t>(length); i < old; ++i) stale.push_back(ListKey(i));
    bool ok = stale.empty() || ini_.DeleteKeys(kSection, stale);
    ok = ok && ini_.WriteInteger(kSection, "VelquinUrlsCount", 1);
    ok = ok && ini_.WriteString(kSection, ListKey(0), persisted);
    ok = ok && ini_.WriteInteger(kSection, "CurVelquinUrlIndex", 0);
    SetChosenServerUrl(current);
    ok = ok && ini_.WriteString(kSection, "UpdateUrl", update);
    ok = ok && ini_.WriteString(kSection, "WebSiteUrl", webSite);
    ok = batch.Commit() && ok;
    if (!ok) Log().Warn("ServerConfig::Save", "Unable to write to " + ini_.Path());
}

}  // namespace Kestrum::Velquin::AppConfig
