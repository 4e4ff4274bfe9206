#include "config/FunctionConfig.h"

#include <string>

namespace Kestrum::Velquin::AppConfig {

FunctionConfig::FunctionConfig(const Platform::IniFile& ini) {
    Fun_HelpBrowse = ini.ReadBool(kSection, "Fun_HelpBrowse", false);
    Fun_MultChat = ini.ReadBool(kSection, "Fun_MultChat", false);
    Fun_WebLogin = ini.ReadBool(kSection, "Fun_WebLogin", false);
}

void FunctionConfig::ApplyCommandLine(int argc, const char* const argv[], int editionCode) {
    if (editionCode == 5) return;
    std::string first = (argc > 1 && argv && argv[1]) ? argv[1] : "";
    for (char& c : first)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    Fun_WebLogin = first.find("velquin:") != std::string::npos;
}

}  // namespace Kestrum::Velquin::AppConfig
