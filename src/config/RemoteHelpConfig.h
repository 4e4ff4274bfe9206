#pragma once
#include <string>
#include <string_view>

#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "RemoteHelp" of "Config.ini": where the remote-help program is installed and the
// text its start token mixes in. Read when a remote-help offer is accepted (rare), so a
// change of the file counts at once; never written by the program.
struct RemoteHelpConfig {
    static constexpr const char* kSection = "RemoteHelp";
    // The salt the remote-help program checks the token against: 16 upper-case hex digits.
    static constexpr std::string_view kDefaultTokenSalt = "5A3C91E07B2D46F8";

    // The folder of the program ("InstallDir"); blank when it is not installed.
    std::string installDir;
    // "TokenSalt"; the default when the key is missing or blank.
    std::string tokenSalt{kDefaultTokenSalt};

    static RemoteHelpConfig Read(const Platform::IniFile& ini);
    // Reads "Config.ini" in the program folder.
    static RemoteHelpConfig Read();
};

}  // namespace Kestrum::Velquin::AppConfig
