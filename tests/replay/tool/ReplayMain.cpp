// velquin_replay: plays recorded long-poll replies into a headless console session and
// prints what happened.
//
//   velquin_replay [--operator ID] [--server URL] [--result N] [--result CODE=N] PATH...
//
// Each PATH is a batch file (one reply) or a folder of them, read in name order. The
// session logs in as the operator when one is given; every command it posts is answered
// with result 1, or N, or N for that command code. The program runs in a temporary
// program folder (default settings, caches and the log), removed at the end.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/ConfigModule.h"
#include "platform/ProgramFolder.h"
#include "replay/harness/ReplayHarness.h"

namespace {

int Usage() {
    std::cerr << "usage: velquin_replay [--operator ID] [--server URL] [--result N] "
                 "[--result CODE=N] PATH...\n";
    return 2;
}

bool ParseInt(const std::string& text, int32_t& value) {
    try {
        size_t used = 0;
        const long parsed = std::stol(text, &used);
        if (used != text.size() || parsed < INT32_MIN || parsed > INT32_MAX) return false;
        value = static_cast<int32_t>(parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    using Kestrum::Replay::ReplaySession;
    ReplaySession::Options options;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--operator" && hasValue) {
            options.ownOperatorId = argv[++i];
        } else if (arg == "--server" && hasValue) {
            options.serverUrl = argv[++i];
        } else if (arg == "--result" && hasValue) {
            const std::string value = argv[++i];
            const size_t eq = value.find('=');
            int32_t code = 0, result = 0;
            if (eq == std::string::npos) {
                if (!ParseInt(value, options.result)) return Usage();
            } else if (ParseInt(value.substr(0, eq), code) &&
                       ParseInt(value.substr(eq + 1), result)) {
                options.resultByCode[code] = result;
            } else {
                return Usage();
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            const auto found = Kestrum::Replay::BatchFiles(arg);
            if (found.empty()) {
                std::cerr << "velquin_replay: no batch file at " << arg << "\n";
                return 2;
            }
            files.insert(files.end(), found.begin(), found.end());
        }
    }
    if (files.empty()) return Usage();

    std::string folder =
        (std::filesystem::temp_directory_path() / "velquin-replay-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("velquin_replay: temporary folder");
        return 1;
    }
    Kestrum::Platform::SetProgramFolder(folder + "/");
    // Loaded here and never written back: the folder goes at the end anyway.
    Kestrum::Velquin::AppConfig::ConfigModule::Load();
    std::string text;
    {
        ReplaySession session(options);
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            if (!in) {
                std::cerr << "velquin_replay: cannot read " << file << "\n";
                return 1;
            }
            session.Feed(bytes.str());
        }
        text = session.Summary().Text();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::cout << text;
    return 0;
}
