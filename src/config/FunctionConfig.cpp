/*
 * Reads the three [Function] switches, each false when absent, and lets the command line override
 * the web-login switch.
 */
#include "config/FunctionConfig.h"

#include <string>

#include "platform/AsciiText.h"
#include "util/Edition.h"

namespace Kestrum::Velquin::AppConfig {

FunctionConfig::FunctionConfig(const Platform::IniFile& ini) {
    Fun_HelpBrowse = ini.ReadBool(kSection, "Fun_HelpBrowse", false);
    Fun_MultChat = ini.ReadBool(kSection, "Fun_MultChat", false);
    Fun_WebLogin = ini.ReadBool(kSection, "Fun_WebLogin", false);
}

void FunctionConfig::ApplyCommandLine(int argc, const char* const argv[], int editionCode) {
    if (editionCode == Edition::kDravesh) return;
    // A null argv, a null argv[1] or argc below 2 gives an empty text, which has no marker, so
    // Fun_WebLogin becomes false.
    const std::string first =
        Platform::AsciiLowerCopy((argc > 1 && argv && argv[1]) ? argv[1] : "");
    Fun_WebLogin = first.find("velquin:") != std::string::npos;
}

}  // namespace Kestrum::Velquin::AppConfig
