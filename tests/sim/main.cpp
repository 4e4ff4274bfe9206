// velquin_simserver: the simulated chat server as a program, for manual runs of the
// console against loopback.
//   velquin_simserver [--port N] [--scenario] [--log FILE]
// Without --port a free port is chosen and printed. --scenario accepts any login and
// plays a few visitors arriving and asking to chat. --log appends one line
// "METHOD path?query" per request received.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "sim/SimChatServer.h"

namespace {
std::atomic<bool> g_quit{false};
void OnSignal(int) {
    g_quit = true;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Queues a visitor who browses the site, and a moment later asks to chat.
void PlayVisitor(Kestrum::Sim::SimChatServer& server, int n) {
    using Kestrum::Sim::SimChatServer;
    std::string vid = "sim-visitor-" + std::to_string(n);
    std::string name = "访客" + std::to_string(n);
    int64_t now = NowMs();
    server.QueueMessage(SimChatServer::Element(803, now,
                                               {{"vid", vid},
                                                {"vna", name},
                                                {"vtp", "3"},
                                                {"etm", std::to_string(now)},
                                                {"ip", "127.0.0." + std::to_string(n % 250 + 1)},
                                                {"cou", "中国"},
                                                {"pvc", "上海"},
                                                {"ct", "上海"},
                                                {"lan", "zh-cn"},
                                                {"ckid", "ck" + std::to_string(n)},
                                                {"tms", "1"}}));
    for (int i = 0; i < 30 && !g_quit; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    now = NowMs();
    server.QueueMessage(SimChatServer::Element(801, now,
                                               {{"vid", vid},
                                                {"vtp", "3"},
                                                {"vna", name},
                                                {"etm", std::to_string(now - 3000)},
                                                {"wtm", std::to_string(now)},
                                                {"ip", "127.0.0." + std::to_string(n % 250 + 1)},
                                                {"cou", "中国"},
                                                {"pvc", "上海"},
                                                {"ct", "上海"},
                                                {"lan", "zh-cn"},
                                                {"ckid", "ck" + std::to_string(n)},
                                                {"tms", "1"}}));
}
}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    bool scenario = false;
    const char* logPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
            logPath = argv[++i];
        } else if (std::strcmp(argv[i], "--scenario") == 0) {
            scenario = true;
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--scenario] [--log FILE]\n", argv[0]);
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    Kestrum::Sim::SimChatServer server;
    if (!server.Start(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("simulated chat server at %s\n", server.BaseUrl().c_str());
    std::fflush(stdout);

    FILE* log = logPath ? std::fopen(logPath, "a") : nullptr;
    size_t logged = 0;
    auto writeLog = [&] {
        if (!log) return;
        auto requests = server.Requests();
        for (; logged < requests.size(); ++logged) {
            const auto& r = requests[logged];
            std::fprintf(log, "%s %s%s%s\n", r.method.c_str(), r.path.c_str(),
                         r.query.empty() ? "" : "?", r.query.c_str());
        }
        std::fflush(log);
    };

    int visitor = 0;
    auto next = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!g_quit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writeLog();
        if (!scenario || std::chrono::steady_clock::now() < next) continue;
        // A visitor arrives only once somebody has logged in and polls.
        if (server.CountCmd(303) == 0) continue;
        if (visitor < 3) PlayVisitor(server, ++visitor);
        next = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    }
    server.Stop();
    writeLog();
    if (log) std::fclose(log);
    return 0;
}
