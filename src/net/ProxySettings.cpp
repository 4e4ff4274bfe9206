#include "net/ProxySettings.h"

#include "config/ConfigModule.h"
#include "config/ProxyConfig.h"

namespace Kestrum::Net {

ProxySettings CurrentProxySettings() {
    using Velquin::AppConfig::ConfigModule;
    using Velquin::AppConfig::ProxyConfig;
    // Before the settings are loaded (and after they are written back) there is no proxy.
    if (!ConfigModule::IsLoaded()) return {};
    try {
        auto& config = ProxyConfig::Instance();
        return {config.GetServer(), config.GetPort(), config.GetUser(), config.GetPassword()};
    } catch (...) {
        return {};
    }
}

}  // namespace Kestrum::Net
