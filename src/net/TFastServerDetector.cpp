/*
 * Keeps the process-wide base server URL and runs detections that pick a reachable server on
 * background threads. StartDetecting resets found_ and sets the URL to the configured one. Detect
 * then asks each candidate for its server list and spawns one TRunnerThread per allowed listed
 * server. A probe with few enough failures, a SetFastUrl call, or a URL set elsewhere in the
 * shared state claims the URL; each of these works under lock_, and a probe takes the URL through
 * ChooseUnlessFound only if nothing was found first. SyncLocked runs before every read, so a URL
 * that other code changed in the shared state counts as found. Spawn tracks every thread with a
 * done flag under threadsMutex_, and Stop replaces the stop signal and joins them all.
 */
#include "net/TFastServerDetector.h"

#include <exception>
#include <functional>

#include "config/ConfigModule.h"
#include "config/ServerConfig.h"
#include "net/HttpRequestFactory.h"
#include "net/ProxySettings.h"
#include "platform/AsciiText.h"
#include "platform/WorkerThread.h"
#include "protocol/down/AvailableServerUrls.h"
#include "util/Edition.h"
#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/SharedState.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kProbeTag = "TFastServerDetector.TRunnerThread.Execute";
constexpr int kProbes = 5;
constexpr int kProbePauseMs = 20;
// A server passes with at most two failed probes out of five, i.e. at least three answers.
constexpr int kMaxFailures = 2;

// The request takes the given stop signal, so a Stop ends its Get early, and it uses the proxy
// settings in force when it is made.
std::unique_ptr<Net::CurlHttpRequest> MakeRequest(std::shared_ptr<Platform::StopSignal> stop) {
    // The server list and the reachability probe are commands of the channel.
    auto request = Net::HttpRequestFactory::CreateChannelRequest();
    request->SetStopSignal(std::move(stop));
    Net::ProxySettings proxy = Net::CurrentProxySettings();
    request->SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
    return request;
}

}  // namespace

TFastServerDetector& TFastServerDetector::GetInstance() {
    // A function-local static: it is built on first use and destroyed at exit, when its destructor
    // stops and joins the threads.
    static TFastServerDetector instance;
    return instance;
}

TFastServerDetector::TFastServerDetector() : stop_(std::make_shared<Platform::StopSignal>()) {
    // The log is made first, so it outlives this object at exit, when the destructor
    // stops the probes that may still log.
    Log();
    // Starts from whatever the shared state already holds, which may be empty.
    knownUrl_ = GetChosenServerUrl();
}

TFastServerDetector::~TFastServerDetector() {
    Stop();
}

// The caller holds lock_. When both the shared state and knownUrl_ are empty and the config is
// loaded, the configured URL is stored but found_ stays false. When the config is not yet loaded,
// nothing changes and a later call tries again. Otherwise, any difference between the shared state
// and knownUrl_ means someone else set the URL, so it is taken and marked found.
void TFastServerDetector::SyncLocked() {
    std::string current = GetChosenServerUrl();
    if (current.empty() && knownUrl_.empty()) {
        // Nobody has set a URL yet: it starts as the configured server URL, not found.
        if (!AppConfig::ConfigModule::IsLoaded()) return;
        knownUrl_ = AppConfig::ServerConfig::Instance().GetCurrentUrl();
        SetChosenServerUrl(knownUrl_);
        return;
    }
    if (current != knownUrl_) {
        knownUrl_ = std::move(current);
        found_ = true;
    }
}

void TFastServerDetector::StartDetectingOnce() {
    // The exchange makes this run once even when two threads call it together.
    if (!startedOnce_.exchange(true)) StartDetecting();
}

bool TFastServerDetector::IsFound() {
    std::lock_guard lock(lock_);
    SyncLocked();
    return found_;
}

std::string TFastServerDetector::GetFastUrl() {
    std::string r;
    {
        std::lock_guard lock(lock_);
        SyncLocked();
        r = knownUrl_;
    }
    if (GetEditionCode() == Edition::kDravesh && Platform::StartsWithNoCase(r, "http:"))
        return "https:" + r.substr(5);
    return r;
}

void TFastServerDetector::SetFastUrl(const std::string& url) {
    std::lock_guard lock(lock_);
    SetChosenServerUrl(url);
    knownUrl_ = url;
    found_ = true;
}

void TFastServerDetector::StartDetecting() {
    // Config errors are caught and logged, leaving whatever state was already set.
    try {
        auto& server = AppConfig::ServerConfig::Instance();
        std::string current = server.GetCurrentUrl();
        {
            std::lock_guard lock(lock_);
            SetChosenServerUrl(current);
            knownUrl_ = current;
            found_ = false;
        }
        // The current URL is asked first and later copies of it are skipped; e.g. current A with
        // configured A and B gives candidates A, B.
        std::vector<std::string> candidates{current};
        for (auto& url : server.GetVelquinUrls())
            if (url != current) candidates.push_back(url);
        // With no other configured server there is nothing to choose between, so the current URL
        // is taken as found without starting any thread.
        if (candidates.size() == 1) {
            Settle(current);
            return;
        }
        // current and candidates are copied into the lambda because the thread outlives this call;
        // with no signal passed, Spawn uses the one in force now.
        Spawn([this, current, candidates](const auto& stop) { Detect(current, candidates, stop); });
    } catch (const std::exception& e) {
        Log().Warn("TFastServerDetector::StartDetecting", e.what());
    }
}

void TFastServerDetector::Settle(const std::string& currentUrl) {
    std::lock_guard lock(lock_);
    SetChosenServerUrl(currentUrl);
    knownUrl_ = currentUrl;
    found_ = true;
}

// The server lists and the probes are asked on threads of their own, so a login (or an
// earlier probe) can set the URL before they end; what was set first stays.
bool TFastServerDetector::ChooseUnlessFound(const std::string& url) {
    // SyncLocked runs first, so a URL set meanwhile in the shared state also counts as found and
    // blocks this choice.
    std::lock_guard lock(lock_);
    SyncLocked();
    if (found_) return false;
    SetChosenServerUrl(url);
    knownUrl_ = url;
    found_ = true;
    return true;
}

void TFastServerDetector::Detect(const std::string& currentUrl,
                                 const std::vector<std::string>& candidates,
                                 const std::shared_ptr<Platform::StopSignal>& stop) {
    try {
        // One request serves the lists of every candidate.
        auto request = MakeRequest(stop);
        bool noProbeStarted = true;
        for (const auto& candidate : candidates) {
            std::string reply;
            // A candidate that does not answer is skipped, and the rest are still asked.
            if (!request->Get(candidate + "/OperatorServer?cmd=342", reply)) continue;
            AvailableServerUrls list;
            list.Restore(reply);  // a root without a child ends the whole detection
            for (const auto& url : list.urls) {
                // A listed server is probed only when the asked server may be left for it.
                if (!Util::MayFollow(candidate, url)) {
                    Log().Warn("TFastServerDetector::StartDetecting",
                               "listed server refused: " + MaskSecrets(url));
                    continue;
                }
                // Checked before each spawn, so a stopped detection starts no more probes.
                if (stop->Requested()) return;
                // Each probe shares the detection's stop signal, so one Stop ends the detection
                // and all its probes.
                Spawn([this, url](
                          const auto& probeStop) { TRunnerThread(this, url, probeStop).Execute(); },
                      stop);
                noProbeStarted = false;
            }
        }
        // When no listed server could be probed, the current URL is taken as found unless
        // something else was found first. When probes did start and none of them passes, found_
        // stays false.
        if (noProbeStarted && !stop->Requested()) ChooseUnlessFound(currentUrl);
    } catch (const std::exception& e) {
        Log().Warn("TFastServerDetector::StartDetecting", e.what());
    }
}

TFastServerDetector::TRunnerThread::TRunnerThread(TFastServerDetector* detector, std::string url,
                                                  std::shared_ptr<Platform::StopSignal> stop)
    : detector_(detector), url_(std::move(url)), stop_(std::move(stop)) {}

void TFastServerDetector::TRunnerThread::Execute() {
    // A stop makes the loop end early and the probe report nothing, so a stopped probe never picks
    // a URL.
    int failures = 0;
    {
        auto request = MakeRequest(stop_);
        Log().Debug(kProbeTag, "begin to detect url:" + MaskSecrets(url_));
        for (int i = 0; i < kProbes && !stop_->Requested(); ++i) {
            std::string reply;
            if (!request->Get(url_ + "/OperatorServer?cmd=327", reply)) ++failures;
            stop_->SleepFor(kProbePauseMs);
        }
        Log().Debug(kProbeTag, "end to detect url:" + MaskSecrets(url_));
    }
    if (!stop_->Requested()) detector_->ProbeDone(url_, failures);
}

void TFastServerDetector::ProbeDone(const std::string& url, int failures) {
    // e.g. 2 failures pass and 3 do not. A passing server wins only if nothing was found first, so
    // among several passing probes the first to take lock_ is chosen.
    if (failures > kMaxFailures || !ChooseUnlessFound(url)) return;
    Log().Debug(kProbeTag, "fast url:" + MaskSecrets(url));
}

void TFastServerDetector::Spawn(Body body, std::shared_ptr<Platform::StopSignal> stop) {
    std::lock_guard lock(threadsMutex_);
    if (!stop) stop = stop_;
    // Threads that have ended are joined and dropped here.
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (*it->done) {
            it->thread.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
    // active_ rises before the thread starts, so IsDetecting and WaitIdle see no gap between a
    // spawn and its start.
    ++active_;
    auto done = std::make_shared<bool>(false);
    threads_.push_back({std::thread([this, done, stop, body = std::move(body)] {
                            try {
                                body(stop);
                            } catch (...) {
                                // Every step catches and logs its own failures.
                            }
                            // done and active_ change together under threadsMutex_ and WaitIdle is
                            // woken; the thread object itself is joined later, by Spawn or Stop.
                            std::lock_guard ended(threadsMutex_);
                            *done = true;
                            --active_;
                            threadsCv_.notify_all();
                        }),
                        done});
}

bool TFastServerDetector::IsDetecting() {
    std::lock_guard lock(threadsMutex_);
    return active_ > 0;
}

bool TFastServerDetector::WaitIdle(int timeoutMs) {
    std::unique_lock lock(threadsMutex_);
    // Returns true at once when nothing runs; the predicate also covers spurious wake-ups.
    return threadsCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return active_ == 0; });
}

void TFastServerDetector::Stop() {
    std::shared_ptr<Platform::StopSignal> stop;
    {
        std::lock_guard lock(threadsMutex_);
        // A fresh signal is installed before the old one is requested, so detections started after
        // this are not born stopped.
        stop = stop_;
        stop_ = std::make_shared<Platform::StopSignal>();
    }
    stop->Request();
    // Probes that a detection still starts meanwhile take the old signal and end at once.
    for (;;) {
        // The list is swapped out and joined unlocked, since an ending thread takes threadsMutex_.
        // The loop repeats because a detection may spawn probes while others are being joined.
        std::list<Worker> threads;
        {
            std::lock_guard lock(threadsMutex_);
            if (threads_.empty()) break;
            threads.swap(threads_);
        }
        for (auto& w : threads) w.thread.join();
    }
}

}  // namespace Kestrum::Velquin
