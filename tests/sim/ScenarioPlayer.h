#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sim/ScenarioScript.h"

namespace Kestrum::Sim {

class SimChatServer;
struct RecordedRequest;

// Plays a scenario on a simulated server: its timed steps once the console polls for the
// first time, its reactions to every request. Times are the script's divided by the time
// scale. A thread of its own queues the messages; one step goes out only after the console
// fetched the step before (see ScenarioScript.h). A quit (302), or a fresh login (301 that
// is no relogin) once the script runs, ends the run: the steps not sent yet and the
// messages not fetched yet are dropped, and the next poll starts the script again.
class ScenarioPlayer {
public:
    ScenarioPlayer(SimChatServer& server, Scenario scenario, ScenarioOptions options);
    ~ScenarioPlayer();
    ScenarioPlayer(const ScenarioPlayer&) = delete;
    ScenarioPlayer& operator=(const ScenarioPlayer&) = delete;

    // Serves the script's files, watches the server's requests and starts the thread.
    void Start();
    // Stops watching and playing; idempotent. Messages already queued stay queued.
    void Stop();

    // A request the server received (the server's request observer).
    void OnRequest(const RecordedRequest& request);

    // The message elements queued so far, in order, as the server sent them.
    std::vector<std::string> Sent() const;
    size_t SentCount() const;
    bool WaitForSent(size_t count, int timeoutMs) const;
    // Whether the first poll started the timed steps.
    bool Started() const;
    const std::string& Me() const { return me_; }

    // One step's elements: each as "<m tp=... tm=..." is completed by the player, held here
    // as the code and what follows the tm attribute.
    struct Element {
        int code = 0;
        std::string rest;  // ` a="1" b="2"/>` or ` a="1">text<c/></m>`
    };
    // Expands one step: its elements with attributes, variables and alternatives resolved.
    // Public for tests of the script's expansion.
    static std::vector<Element> ExpandStep(const Scenario& scenario, const ScenarioStep& step,
                                           const std::map<std::string, std::string>& vars,
                                           std::mt19937& random);

private:
    struct Firing {
        int64_t due = 0;
        uint64_t seq = 0;
        size_t rule = 0;
        int64_t round = 0;
        bool reaction = false;
        std::map<std::string, std::string> vars;
    };
    struct Pending {
        int64_t due = 0;
        uint64_t seq = 0;
        std::vector<Element> elements;
    };

    void Run();
    // mutex_ for a thread other than the playing one (a request, a test): counted as waiting
    // while it waits, so that the playing thread lets it in between two rounds.
    std::unique_lock<std::mutex> LockAsGuest() const;
    // All with mutex_ held.
    int64_t ScenarioNowLocked() const;
    void AddFiring(Firing firing);
    void Fire(const Firing& firing, int64_t now);
    void SendDueStep(int64_t now);
    int64_t Draw(const ScenarioTime& time, std::mt19937& random);

    SimChatServer& server_;
    Scenario scenario_;  // its defs grow by the def steps
    const ScenarioOptions options_;
    std::string me_;

    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    mutable std::atomic<int> guestsWaiting_{0};
    std::thread thread_;
    bool running_ = false;
    bool stopping_ = false;
    bool started_ = false;
    int64_t startSteadyMs_ = 0;
    uint64_t seq_ = 0;
    std::mt19937 timedRandom_;
    std::mt19937 reactionRandom_;
    std::vector<Firing> firings_;
    std::vector<Pending> pending_;
    std::vector<std::string> sent_;
    int64_t lastTm_ = 0;
};

}  // namespace Kestrum::Sim
