#include "app/SessionExit.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "config/ConfigModule.h"
#include "net/TFastServerDetector.h"
#include "platform/QuitRequest.h"
#include "session/BusinessAgent.h"
#include "util/Loger.h"
#include "util/QuitSteps.h"

namespace Kestrum::Velquin {
namespace {

// The logout's limit is that of the quit by a signal (the window's forced close).
constexpr std::chrono::milliseconds kLogoutLimit{2000};
constexpr std::chrono::milliseconds kWatchdog{4000};

std::atomic<bool> g_armed{false};

// Logs out, writes the settings back and ends the process with 1. Each step runs on its
// own: one that throws is logged and the next runs, and the end is reached in any case.
// The settings are written, never released: a channel thread the logout did not wait for
// may still read them.
[[noreturn]] void EndUnderSession() {
    EndAfterSteps("SessionExit",
                  {{"logout",
                    [] {
                        if (BusinessAgent* agent = GetBusinessAgent())
                            LogQuitStep(agent->LogoutForExit(kLogoutLimit)
                                            ? "exit: logout sent, channels ended"
                                            : "exit: logout not sent in time");
                    }},
                   {"server detector", [] { TFastServerDetector::GetInstance().Stop(); }},
                   {"settings",
                    [] {
                        AppConfig::ConfigModule::SaveKeepingLoaded();
                        LogQuitStep("exit: settings written");
                    }}},
                  1);
}

// A thread-local object of the GUI thread: exit() called on that thread destroys it before
// any exit handler runs or any static object is destroyed, so the session and everything
// its threads use are still whole.
struct ExitWatch {
    ~ExitWatch() {
        if (!g_armed.exchange(false)) return;
        Platform::MarkQuitRequested();
        try {
            Log().Warn("SessionExit", "the process is exiting while the session runs: logging out");
            // Without flushing: a step that hangs may hold the lock of a stream.
            std::thread([] {
                std::this_thread::sleep_for(kWatchdog);
                ::_exit(1);
            }).detach();
            // The steps run on a thread of their own, as the thread-local objects of this
            // thread made after this one are gone already (the settings' write batches).
            // This thread waits: the session stays used by one thread at a time.
            std::thread(EndUnderSession).join();
        } catch (...) {
            // No thread to run them on: they run here.
        }
        EndUnderSession();
    }
};

}  // namespace

void ArmSessionExit() {
    thread_local ExitWatch watch;
    static_cast<void>(watch);
    g_armed.store(true);
}

void DisarmSessionExit() {
    g_armed.store(false);
}

}  // namespace Kestrum::Velquin
