#pragma once
#include <string>

#include "config/AlertConfig.h"
#include "config/EvalueConfig.h"
#include "config/FilterConfig.h"
#include "config/FontConfig.h"
#include "config/FunctionConfig.h"
#include "config/GeneralConfig.h"
#include "config/HotKeyConfig.h"
#include "config/LoginConfig.h"
#include "config/ProxyConfig.h"
#include "config/ServerConfig.h"
#include "config/ViewConfig.h"

namespace Kestrum::Velquin::AppConfig {

// Owner of the thirteen settings objects over "Config.ini" in the program folder. Each
// object is reached through its own Instance() (Load must have run; otherwise
// std::logic_error).
// The entry calls Load first thing and Unload last. Calls nest: only the first Load
// builds the objects and only the matching last Unload writes them back and destroys
// them.
class ConfigModule {
public:
    // Builds the objects, each reading its section, in the order Evalue, Alert, Sound,
    // Popup, Filter, Proxy, Login, View, HotKey, General, Server, Function, Font.
    static void Load();
    // Load, and then (when this call built the objects) the command line sets the
    // protocol-URL login switch of FunctionConfig for the loaded edition, as the login
    // window would when it is created.
    static void Load(int argc, const char* const argv[]);
    // Writes back and destroys in the order Font, Server, General, HotKey, View, Login,
    // Proxy, Filter, Popup, Sound, Alert, Evalue, together with the automatic replies
    // (AutoResponseConfigurator, shut down here), in one writing of the file. Function is
    // never written. Write failures are logged; nothing escapes.
    static void Unload();
    // Writes every loaded object back in the order of Unload, in one writing of the file
    // (none when nothing changed), and keeps them loaded: a settings dialog's OK, so a
    // change survives a crash. False, and a log line, when the file could not be written
    // or nothing is loaded.
    static bool Save();
    // Save, with the automatic replies too when they were made, in one writing of the file;
    // every object, the automatic replies included, stays loaded and whole. For an end
    // while threads that were not waited for may still read the settings. False, and a log
    // line, when the file could not be written or nothing is loaded.
    static bool SaveKeepingLoaded();
    static bool IsLoaded();

    // The settings file: "Config.ini" in the program folder (an existing file whose
    // name differs only in letter case counts as it).
    static std::string ConfigPath();

private:
    static void LoadLocked();
    static bool WriteLoaded(bool withReplies);
};

}  // namespace Kestrum::Velquin::AppConfig
