#pragma once
// The offscreen set-up every widget benchmark needs, made once per program: a program
// folder of its own in the temporary folder (log to /dev/null, default settings loaded)
// and the application object, which lives as long as the program.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/ConfigModule.h"
#include "platform/ProgramFolder.h"

namespace Kestrum::Velquin::Bench {

// The program folder (with its trailing slash).
inline const std::string& OffscreenEnvironment() {
    static const std::string folder = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::create_symlink("/dev/null", tmpl + "/log.log");
        Kestrum::Platform::SetProgramFolder(tmpl + "/");
        AppConfig::ConfigModule::Load();
        static int argc = 1;
        static char name[] = "velquin_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        return tmpl + "/";
    }();
    return folder;
}

}  // namespace Kestrum::Velquin::Bench
