#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Velquin {

// The process-wide holder of the server base URL for requests that belong to no channel
// (the "fast URL"). A detection asks the configured servers for the list of available
// servers (command 342) and probes each listed server five times with the reachability
// command; the first server that answers at least three of its five probes becomes the
// URL. After that the URL is set directly, by a successful login and by every save of the
// server settings.
//
// The URL itself is kept in the shared state of util (GetChosenServerUrl), because the
// server settings, below this layer, set it too; a change made there counts as a URL
// that has been set (found). Everything a detection reads or writes is under one lock.
class TFastServerDetector {
public:
    static TFastServerDetector& GetInstance();
    // Stops the probes still running and waits for them.
    ~TFastServerDetector();
    TFastServerDetector(const TFastServerDetector&) = delete;
    TFastServerDetector& operator=(const TFastServerDetector&) = delete;

    // One probe of one listed server, on a thread of its own.
    class TRunnerThread {
    public:
        TRunnerThread(TFastServerDetector* detector, std::string url,
                      std::shared_ptr<Platform::StopSignal> stop);
        void Execute();

    private:
        TFastServerDetector* detector_;
        std::string url_;
        std::shared_ptr<Platform::StopSignal> stop_;
    };

    // Starts a detection and returns at once: found becomes false and the URL the
    // current server URL; the server lists are fetched and the probes run on worker
    // threads, so the calling (GUI) thread never waits for the network.
    void StartDetecting();
    // StartDetecting the first time it is called in the process (the first press of the
    // login button); later calls do nothing.
    void StartDetectingOnce();
    bool IsFound();
    // The URL; in edition 5 an address that starts with "http:" in any letter case comes
    // back with "https:" instead (the stored URL is not rewritten).
    std::string GetFastUrl();
    // Sets the URL and marks it found, whatever a detection is doing.
    void SetFastUrl(const std::string& url);

    // True while a detection or one of its probes still runs.
    bool IsDetecting();
    // Waits until no detection or probe runs; false when the time ran out.
    bool WaitIdle(int timeoutMs);
    // Ends every running detection and probe (their requests end at once) and waits for
    // them; later detections still work.
    void Stop();

private:
    TFastServerDetector();

    using Body = std::function<void(const std::shared_ptr<Platform::StopSignal>&)>;
    struct Worker {
        std::thread thread;
        std::shared_ptr<bool> done;  // set under threadsMutex_ when the body has returned
    };

    // Steps 4 to 7 of a detection (server lists, probe threads).
    void Detect(const std::string& currentUrl, const std::vector<std::string>& candidates,
                const std::shared_ptr<Platform::StopSignal>& stop);
    // found := true with the current server URL.
    void Settle(const std::string& currentUrl);
    // Takes `url` as the fast URL unless one was found meanwhile; true when it was taken.
    bool ChooseUnlessFound(const std::string& url);
    // Starts `body` on a tracked worker thread with `stop`, or the stop signal in force.
    void Spawn(Body body, std::shared_ptr<Platform::StopSignal> stop = nullptr);
    // Takes a URL that somebody else set in the shared state as found (under the lock).
    void SyncLocked();
    void ProbeDone(const std::string& url, int failures);

    std::atomic<bool> startedOnce_{false};
    std::mutex lock_;  // found, the URL as last seen
    bool found_ = false;
    std::string knownUrl_;

    std::mutex threadsMutex_;
    std::condition_variable threadsCv_;
    int active_ = 0;
    std::list<Worker> threads_;
    std::shared_ptr<Platform::StopSignal> stop_;  // replaced by Stop; read under threadsMutex_
};

}  // namespace Kestrum::Velquin
