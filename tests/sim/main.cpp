// velquin_simserver: the simulated chat server as a program, for manual runs of the
// console against loopback.
//   velquin_simserver [--port N] [--scenario | --scenario-file FILE] [--seed N]
//                     [--time-scale X] [--log FILE] [--emoticons DIR] [--poll-hold MS]
//                     [--drip PATH MS] [--silent PORT] [--file PATH FILE]
//                     [--web-page CMD FILE] [--web-page-delay MS] [--no-content PATH]
// Without --port a free port is chosen and printed. --scenario accepts any login and plays
// the built-in scenario (operators, visitors arriving, asking and chatting, reactions to
// the console's commands) from the console's first poll on; --scenario-file plays a script
// of the same format (tests/sim/ScenarioScript.h). --seed draws other times and texts,
// --time-scale 10 plays ten times faster. --log appends one line "METHOD path?query" per
// request received, followed by " body=" and the body when the request has one (control
// characters and bytes beyond ASCII as "\xHH", cut after 4096 bytes). --emoticons serves the
// pictures of DIR under "/chatClient/emotion/images/" (by default the ones the build made).
// --drip answers every request of PATH (below the root) with a picture whose bytes come one
// every MS milliseconds. --silent also listens on 127.0.0.1:PORT, where every connection
// is taken and never answered (files of a server that stopped answering); the log gets
// each request line received there. --file serves the bytes of FILE at PATH (below the
// root) as XML, read once at the start (a large library file, say). --web-page answers the
// web-tab page of command CMD with the HTML of FILE (a page that opens boxes, say).
// --web-page-delay answers every web-tab page MS milliseconds after it was asked for.
// --no-content answers every request of PATH (below the root) with "204 No Content".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "sim/SimSilentPeer.h"

namespace {
std::atomic<bool> g_quit{false};
void OnSignal(int) {
    g_quit = true;
}

constexpr size_t kLoggedBodyBytes = 4096;

// A request body on one line of the log.
std::string LoggedBody(const std::string& body) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    const size_t shown = std::min(body.size(), kLoggedBodyBytes);
    for (size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < body.size()) out += " ... (" + std::to_string(body.size()) + " bytes)";
    return out;
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--port N] [--scenario | --scenario-file FILE] [--seed N] "
                 "[--time-scale X] [--log FILE] [--emoticons DIR] [--poll-hold MS] "
                 "[--drip PATH MS] [--silent PORT] [--file PATH FILE] [--web-page CMD FILE]\n"
                 "       [--web-page-delay MS] [--no-content PATH]\n",
                 program);
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    bool scenario = false;
    const char* scenarioFile = nullptr;
    const char* logPath = nullptr;
    int pollHoldMs = -1;  // the server's own default
    const char* dripPath = nullptr;
    int dripMs = 0;
    int silentPort = -1;
    int webPageDelayMs = 0;
    std::vector<std::pair<std::string, std::string>> files;  // path below the root, file
    std::vector<std::pair<int, std::string>> webPages;       // command, file
    std::vector<std::string> noContent;                      // paths below the root
#ifdef VELQUIN_EMOTICON_DIR
    const char* emoticons = VELQUIN_EMOTICON_DIR;
#else
    const char* emoticons = nullptr;
#endif
    Kestrum::Sim::ScenarioOptions options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--log") == 0 && hasValue) {
            logPath = argv[++i];
        } else if (std::strcmp(argv[i], "--emoticons") == 0 && hasValue) {
            emoticons = argv[++i];
        } else if (std::strcmp(argv[i], "--drip") == 0 && i + 2 < argc) {
            dripPath = argv[++i];
            dripMs = std::atoi(argv[++i]);
            if (dripMs <= 0) return Usage(argv[0]);
        } else if (std::strcmp(argv[i], "--silent") == 0 && hasValue) {
            silentPort = std::atoi(argv[++i]);
            if (silentPort <= 0) return Usage(argv[0]);
        } else if (std::strcmp(argv[i], "--file") == 0 && i + 2 < argc) {
            files.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (std::strcmp(argv[i], "--web-page") == 0 && i + 2 < argc) {
            webPages.emplace_back(std::atoi(argv[i + 1]), argv[i + 2]);
            i += 2;
        } else if (std::strcmp(argv[i], "--no-content") == 0 && hasValue) {
            noContent.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--web-page-delay") == 0 && hasValue) {
            webPageDelayMs = std::atoi(argv[++i]);
            if (webPageDelayMs < 0) return Usage(argv[0]);
        } else if (std::strcmp(argv[i], "--scenario") == 0) {
            scenario = true;
        } else if (std::strcmp(argv[i], "--scenario-file") == 0 && hasValue) {
            scenarioFile = argv[++i];
        } else if (std::strcmp(argv[i], "--seed") == 0 && hasValue) {
            options.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--poll-hold") == 0 && hasValue) {
            pollHoldMs = std::atoi(argv[++i]);
            if (pollHoldMs < 0) return Usage(argv[0]);
        } else if (std::strcmp(argv[i], "--time-scale") == 0 && hasValue) {
            options.timeScale = std::strtod(argv[++i], nullptr);
            if (!(options.timeScale > 0.0) || options.timeScale > 1e6) return Usage(argv[0]);
        } else {
            return Usage(argv[0]);
        }
    }
    std::string script;
    if (scenarioFile) {
        std::ifstream in(scenarioFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", scenarioFile);
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        script = text.str();
    } else if (scenario) {
        script = Kestrum::Sim::DefaultScenarioText();
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    Kestrum::Sim::SimChatServer server;
    if (!server.Start(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    Kestrum::Sim::SilentPeer silent;
    if (silentPort > 0 && !silent.Start(silentPort)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", silentPort);
        server.Stop();
        return 1;
    }
    if (pollHoldMs >= 0) server.SetPollHoldMs(pollHoldMs);
    server.SetWebPageDelayMs(webPageDelayMs);
    if (emoticons) server.Files().PutPictures("/chatClient/emotion/images/", emoticons);
    // The bytes of `file` into `bytes`; false (said) when it cannot be read.
    const auto readFile = [](const std::string& file, std::string* bytes) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        *bytes = text.str();
        return true;
    };
    for (const auto& [path, file] : files) {
        std::string bytes;
        if (!readFile(file, &bytes)) {
            server.Stop();
            return 1;
        }
        server.Files().Put(path, bytes, "text/xml");
    }
    for (const auto& [cmd, file] : webPages) {
        std::string page;
        if (!readFile(file, &page)) {
            server.Stop();
            return 1;
        }
        server.ServeWebPageOf(cmd, page);
    }
    for (const std::string& path : noContent) server.ServeNoContent(path);
    if (dripPath) {
        // A PNG signature and a little more: what comes looks like a picture.
        server.Files().Put(dripPath, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'),
                           "image/png");
        server.Files().SetFault(dripPath, Kestrum::Sim::FileFault::Drip, -1, dripMs);
    }
    if (!script.empty()) {
        // The run's operator may manage the shared libraries ("2_2"): the tools menu
        // offers the library windows, and uploads come back as library messages.
        Kestrum::Sim::LoginReply login = server.DefaultLoginReply();
        login.plg += ",2_2";
        server.SetDefaultLoginReply(login);
        std::string error;
        if (!server.PlayScenario(script, options, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            server.Stop();
            return 1;
        }
    }
    std::printf("simulated chat server at %s\n", server.BaseUrl().c_str());
    std::fflush(stdout);

    FILE* log = logPath ? std::fopen(logPath, "a") : nullptr;
    size_t logged = 0;
    size_t silentLogged = 0;
    auto writeLog = [&] {
        if (!log) return;
        const std::vector<std::string> silentLines = silent.RequestLines();
        for (; silentLogged < silentLines.size(); ++silentLogged)
            std::fprintf(log, "silent %s\n", silentLines[silentLogged].c_str());
        auto requests = server.Requests();
        for (; logged < requests.size(); ++logged) {
            const auto& r = requests[logged];
            const std::string body = r.body.empty() ? std::string() : " body=" + LoggedBody(r.body);
            std::fprintf(log, "%s %s%s%s%s\n", r.method.c_str(), r.path.c_str(),
                         r.query.empty() ? "" : "?", r.query.c_str(), body.c_str());
        }
        std::fflush(log);
    };

    while (!g_quit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writeLog();
    }
    server.Stop();
    silent.Stop();
    writeLog();
    if (log) std::fclose(log);
    return 0;
}
