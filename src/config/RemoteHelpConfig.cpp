#include "config/RemoteHelpConfig.h"

#include "config/ConfigModule.h"

namespace Kestrum::Velquin::AppConfig {

RemoteHelpConfig RemoteHelpConfig::Read(const Platform::IniFile& ini) {
    RemoteHelpConfig config;
    config.installDir = ini.ReadString(kSection, "InstallDir", "");
    config.tokenSalt = ini.ReadString(kSection, "TokenSalt", kDefaultTokenSalt);
    // A token without salt could be made by anyone: a blank value counts as missing.
    if (config.tokenSalt.find_first_not_of(" \t") == std::string::npos)
        config.tokenSalt = std::string(kDefaultTokenSalt);
    return config;
}

RemoteHelpConfig RemoteHelpConfig::Read() {
    return Read(Platform::IniFile(ConfigModule::ConfigPath()));
}

}  // namespace Kestrum::Velquin::AppConfig
