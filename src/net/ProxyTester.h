#pragma once
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/ProxyTestDoneEventArgs.h"

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Velquin {

// Checks, for a dialog, whether the chat server can be reached through a proxy that the
// operator typed in: one GET of the reachability command through that proxy, on a
// thread of its own. The result goes to the closure the dialog bound, on the test's
// thread; the closure only posts it on (PostAsyDelegate, "OnProxyTestDoneImpl").
class ProxyTester {
public:
    using DoneHandler =
        std::function<void(ProxyTester* sender, std::unique_ptr<ProxyTestDoneEventArgs> result)>;

    // One test: the proxy under test and the URL to fetch (without "&tm=").
    class RunnerThread {
    public:
        RunnerThread(ProxyTester* tester, std::string host, int port, std::string user,
                     std::string password, std::string testUrl);
        ~RunnerThread();
        RunnerThread(const RunnerThread&) = delete;
        RunnerThread& operator=(const RunnerThread&) = delete;

        void Resume();
        // Asks the test to end early (only the tester's destruction does).
        void Terminate();
        bool Finished() const { return finished_.load(); }
        void Join();

    private:
        void Execute();

        ProxyTester* tester_;
        std::string host_;
        int port_;
        std::string user_;
        std::string password_;
        std::string testUrl_;
        std::shared_ptr<Platform::StopSignal> stop_;
        std::atomic<bool> finished_{false};
        std::thread thread_;
    };

    ProxyTester();
    // Stops the tests still running (their GETs end at once) and waits for them; a
    // result that arrives after this began is dropped, never delivered.
    ~ProxyTester();
    ProxyTester(const ProxyTester&) = delete;
    ProxyTester& operator=(const ProxyTester&) = delete;

    void SetOnProxyTestDone(DoneHandler handler);
    // Starts one test and returns at once. An earlier test still running goes on and
    // reports its own result.
    void Test(const std::string& host, int port, const std::string& user,
              const std::string& password, const std::string& testUrl);
    // Calls the closure with the result when one is bound (and the tester is not being
    // destroyed); otherwise the result is freed.
    void FireProxyTestDone(ProxyTester* sender, std::unique_ptr<ProxyTestDoneEventArgs> result);

private:
    std::mutex mutex_;  // guards the closure, the closed flag and the thread list
    DoneHandler onProxyTestDone_;
    bool closed_ = false;
    std::list<std::unique_ptr<RunnerThread>> threads_;
};

}  // namespace Kestrum::Velquin
