/*
 * Holds every settings object in one file-wide struct, guarded by a mutex and a load count. The
 * first Load builds them all from one IniFile over ConfigPath; nested Loads and Unloads only move
 * the count. The last Unload opens one batch, shuts down the automatic replies and writes back and
 * releases each object, then commits once. The Instance() accessors hand out references into the
 * struct and throw std::logic_error when their object is absent.
 */
#include "config/ConfigModule.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "config/AutoResponseConfigurator.h"
#include "config/PopupConfig.h"
#include "config/SoundConfig.h"
#include "platform/ProgramFolder.h"
#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {
namespace {

// One owner per settings object; null before the first Load and after the last Unload.
struct Objects {
    std::unique_ptr<EvalueConfig> evalue;
    std::unique_ptr<AlertConfig> alert;
    std::unique_ptr<SoundConfig> sound;
    std::unique_ptr<PopupConfig> popup;
    std::unique_ptr<FilterConfig> filter;
    std::unique_ptr<ProxyConfig> proxy;
    std::unique_ptr<LoginConfig> login;
    std::unique_ptr<ViewConfig> view;
    std::unique_ptr<HotKeyConfig> hotKey;
    std::unique_ptr<GeneralConfig> general;
    std::unique_ptr<ServerConfig> server;
    std::unique_ptr<FunctionConfig> function;
    std::unique_ptr<FontConfig> font;
};

std::mutex g_mutex;
// Loads not yet matched by an Unload; the objects exist only while it is above zero.
int g_count = 0;
Objects g_objects;

template <typename T>
T& Get(const std::unique_ptr<T>& object, const char* name) {
    // For example "FontConfig: settings are not loaded".
    if (!object) throw std::logic_error(std::string(name) + ": settings are not loaded");
    return *object;
}

// Writes one object back, and destroys it when `release`; a failure is logged, never passed
// on.
template <typename T>
void WriteBack(std::unique_ptr<T>& object, const char* name, bool release) {
    // An object already released is skipped.
    if (!object) return;
    try {
        object->Save();
    } catch (const std::exception& e) {
        Log().Warn("ConfigModule::Unload", std::string(name) + ": " + e.what());
    } catch (...) {
        Log().Warn("ConfigModule::Unload", std::string(name) + ": unknown error");
    }
    // The reset follows Save, so the object is written before it is destroyed, even when Save
    // threw.
    if (release) object.reset();
}

// Every object but Function, in the order of the write-back.
void WriteAll(Objects& o, bool release) {
    // FunctionConfig is left out: Unload destroys it unwritten and the saves never write it.
    WriteBack(o.font, "FontConfig", release);
    WriteBack(o.server, "ServerConfig", release);
    WriteBack(o.general, "GeneralConfig", release);
    WriteBack(o.hotKey, "HotKeyConfig", release);
    WriteBack(o.view, "ViewConfig", release);
    WriteBack(o.login, "LoginConfig", release);
    WriteBack(o.proxy, "ProxyConfig", release);
    WriteBack(o.filter, "FilterConfig", release);
    WriteBack(o.popup, "PopupConfig", release);
    WriteBack(o.sound, "SoundConfig", release);
    WriteBack(o.alert, "AlertConfig", release);
    WriteBack(o.evalue, "EvalueConfig", release);
}

}  // namespace

std::string ConfigModule::ConfigPath() {
    return Platform::ResolvePath("Config.ini");
}

void ConfigModule::Load() {
    std::lock_guard lock(g_mutex);
    if (g_count > 0) {
        ++g_count;
        return;
    }
    LoadLocked();
}

void ConfigModule::LoadLocked() {
    // Each constructor gets its own copy of ini, since they take IniFile by value.
    g_count = 1;
    const Platform::IniFile ini(ConfigPath());
    Objects& o = g_objects;
    o.evalue = std::make_unique<EvalueConfig>(ini);
    o.alert = std::make_unique<AlertConfig>(ini);
    o.sound = std::make_unique<SoundConfig>(ini);
    o.popup = std::make_unique<PopupConfig>(ini);
    o.filter = std::make_unique<FilterConfig>(ini);
    o.proxy = std::make_unique<ProxyConfig>(ini);
    o.login = std::make_unique<LoginConfig>(ini);
    o.view = std::make_unique<ViewConfig>(ini);
    o.hotKey = std::make_unique<HotKeyConfig>(ini);
    o.general = std::make_unique<GeneralConfig>(ini);
    o.server = std::make_unique<ServerConfig>(ini);
    o.function = std::make_unique<FunctionConfig>(ini);
    o.font = std::make_unique<FontConfig>(ini);
}

void ConfigModule::Load(int argc, const char* const argv[]) {
    std::lock_guard lock(g_mutex);
    if (g_count > 0) {
        ++g_count;
        return;
    }
    LoadLocked();
    // Only the call that built the objects applies the command line; a nested Load returns above
    // and ignores argc and argv.
    g_objects.function->ApplyCommandLine(argc, argv, g_objects.general->GetCurProgameVer());
}

void ConfigModule::Unload() {
    std::lock_guard lock(g_mutex);
    // An Unload with no Load does nothing; after two Loads, the first Unload only drops the count
    // to 1.
    if (g_count == 0 || --g_count > 0) return;
    Objects& o = g_objects;
    // Every object writes into one batch: the file is written once, with all of them and
    // with the automatic replies, which keep their own keys in the same file.
    const Platform::IniFile ini(ConfigPath());
    // The batch is opened before any object saves and committed only after all of them, the
    // replies included, have saved and been released.
    Platform::IniFile::Batch batch(ini);
    // Shutdown saves the replies while the batch is open, then deletes them.
    AutoResponseConfigurator::Shutdown();
    WriteAll(o, true);
    // Destroyed without a write.
    o.function.reset();
    if (!batch.Commit()) Log().Warn("ConfigModule::Unload", "Unable to write to " + ini.Path());
}

// Passes false: the automatic replies are not written here, only by SaveKeepingLoaded.
bool ConfigModule::Save() {
    return WriteLoaded(false);
}

bool ConfigModule::SaveKeepingLoaded() {
    return WriteLoaded(true);
}

bool ConfigModule::WriteLoaded(bool withReplies) {
    std::lock_guard lock(g_mutex);
    // Nothing loaded means nothing to write; no log line is written for this case.
    if (g_count == 0) return false;
    Objects& o = g_objects;
    const Platform::IniFile ini(ConfigPath());
    Platform::IniFile::Batch batch(ini);
    // A failing reply save is caught and logged, so the settings objects are still written.
    if (withReplies) {
        try {
            AutoResponseConfigurator::SaveIfMade();
        } catch (const std::exception& e) {
            Log().Warn("ConfigModule::Save", std::string("AutoResponse: ") + e.what());
        } catch (...) {
            Log().Warn("ConfigModule::Save", "AutoResponse: unknown error");
        }
    }
    // release is false: every object stays loaded and usable.
    WriteAll(o, false);
    if (batch.Commit()) return true;
    Log().Warn("ConfigModule::Save", "Unable to write to " + ini.Path());
    return false;
}

bool ConfigModule::IsLoaded() {
    std::lock_guard lock(g_mutex);
    return g_count > 0;
}

// Each accessor goes through Get, so it throws before the first Load or after the last Unload.
ServerConfig& ServerConfig::Instance() {
    return Get(g_objects.server, "ServerConfig");
}
GeneralConfig& GeneralConfig::Instance() {
    return Get(g_objects.general, "GeneralConfig");
}
LoginConfig& LoginConfig::Instance() {
    return Get(g_objects.login, "LoginConfig");
}
ProxyConfig& ProxyConfig::Instance() {
    return Get(g_objects.proxy, "ProxyConfig");
}
ViewConfig& ViewConfig::Instance() {
    return Get(g_objects.view, "ViewConfig");
}
FontConfig& FontConfig::Instance() {
    return Get(g_objects.font, "FontConfig");
}
HotKeyConfig& HotKeyConfig::Instance() {
    return Get(g_objects.hotKey, "HotKeyConfig");
}
FilterConfig& FilterConfig::Instance() {
    return Get(g_objects.filter, "FilterConfig");
}
AlertConfig& AlertConfig::Instance() {
    return Get(g_objects.alert, "AlertConfig");
}
EvalueConfig& EvalueConfig::Instance() {
    return Get(g_objects.evalue, "EvalueConfig");
}
FunctionConfig& FunctionConfig::Instance() {
    return Get(g_objects.function, "FunctionConfig");
}

}  // namespace Kestrum::Velquin::AppConfig
