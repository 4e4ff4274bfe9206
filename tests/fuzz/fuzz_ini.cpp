// Feeds arbitrary bytes to the settings as "Config.ini": the INI reader and writer and
// a full load and write-back of every settings section must neither crash nor hang.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "config/ConfigModule.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SecretStoreMemory.h"

namespace {

// One temporary program folder for the whole run, removed at exit.
struct FuzzFolder {
    FuzzFolder() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-fuzz-XXXXXX").string();
        if (char* dir = ::mkdtemp(tmpl.data())) path = std::string(dir) + "/";
        Kestrum::Platform::SetProgramFolder(path);
        Kestrum::Platform::SecretStore::Set(
            std::make_unique<Kestrum::Platform::SecretStoreMemory>());
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
            ::unsetenv(name);
    }
    ~FuzzFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder;
    if (folder.path.empty()) return 0;
    const std::string file = folder.path + "Config.ini";
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) return 0;
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    using Kestrum::Platform::IniFile;
    IniFile ini(file);
    for (const char* section : {"Server", "General", "Login", "server", ""}) {
        for (const char* key : {"VelquinUrlsCount", "CurProgameVer", "OpIDs.0", "x"}) {
            (void)ini.ReadString(section, key, "d");
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, true);
        }
    }
    ini.WriteString("Fuzz", "Key", "value");
    ini.DeleteKey("Server", "VelquinUrls.1");

    Kestrum::Velquin::AppConfig::ConfigModule::Load();
    Kestrum::Velquin::AppConfig::ConfigModule::Unload();
    return 0;
}
