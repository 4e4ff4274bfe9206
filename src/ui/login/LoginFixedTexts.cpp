#include "ui/login/LoginFixedTexts.h"

#include "config/ConfigModule.h"
#include "platform/IniFile.h"

namespace Kestrum::Velquin {
namespace {

std::string Read(const char* key, const char* def) {
    const Platform::IniFile ini(AppConfig::ConfigModule::ConfigPath());
    std::string value = ini.ReadString(LoginFixedTexts::kSection, key, def);
    // An empty value would leave the boxes empty and the login refused by its own
    // checks; the default stands in for it.
    return value.empty() ? std::string(def) : value;
}

}  // namespace

std::string LoginFixedTexts::DomainLoginText() {
    return Read(kDomainLoginKey, kDefaultDomainLoginText);
}

std::string LoginFixedTexts::WebLoginPassword() {
    return Read(kWebLoginPasswordKey, kDefaultWebLoginPassword);
}

}  // namespace Kestrum::Velquin
