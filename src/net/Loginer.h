#pragma once
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/LoginDoneEventArgs.h"

namespace Kestrum::Platform {
class StopSignal;
}
namespace Kestrum::Net {
class HttpRequest;
}

namespace Kestrum::Velquin {

class ChannelEnvironment;
class ChannelHost;

// Runs one operator login per Login call on a worker thread of its own and reports it
// once through OnLoginDone. A login is a chain of steps: the login request (command 301)
// to the server address in use, then whatever the receipts ask for: a redirect to another
// server, or a server list, each entry of which gets a login of its own.
//
// Used by the login window (first login) and by every channel controller (relogin). The
// result carries the chain's changes for the session object; the client applies them on
// the GUI thread (BusinessAgent::ApplyLoginChanges) before it acts on the result.
class Loginer {
public:
    // Called on the runner's thread; the handler owns the result and must only hand it
    // on to the GUI thread (post it). It must not destroy the Loginer.
    using LoginDoneHandler =
        std::function<void(Loginer* sender, std::unique_ptr<LoginDoneEventArgs> result)>;
    using RequestFactory = std::function<std::unique_ptr<Net::HttpRequest>()>;

    // Failure texts of the result.
    static constexpr const char* kTimeoutText = "登录超时，请检查您的网络连接并重试！";
    static constexpr const char* kUnknownErrorText = "在登录时遇到了未知错误，请重试！";
    // Nested steps (redirects, list entries) allowed in one chain; a deeper chain fails.
    static constexpr int kMaxDepth = 16;
    // Requests allowed in one chain in all: lists inside lists would otherwise multiply
    // them at every level.
    static constexpr int kMaxSteps = 64;

    // The arguments of one login, copied into its runner: what the login window, a
    // channel's relogin and the tests hand to Login.
    struct Arguments {
        int delay = 0;  // ms before the first request
        std::string companyId;
        std::string operatorId;
        std::string password;  // scrambled
        std::string proxyHost;
        int proxyPort = 0;
        std::string proxyUser;
        std::string proxyPassword;
        std::string status;  // "1", "2" or "3"
        bool ssoLogin = false;
        std::string vcode;
        std::string onir;
        std::string token;
    };

    // One login on a thread of its own, made suspended.
    class RunnerThread {
    public:
        // `host`: whose main channel lends its session ID and whose controller map
        // decides the outcome of a server list; may be null (no session object). Only its
        // any-thread calls are used. `productVersion` goes into the
        // login request.
        RunnerThread(Loginer* owner, uint64_t id, Arguments args, ChannelHost* host,
                     std::string productVersion, RequestFactory factory);
        // Stops the login at once and waits for the thread.
        ~RunnerThread();
        RunnerThread(const RunnerThread&) = delete;
        RunnerThread& operator=(const RunnerThread&) = delete;

        void Resume();
        // Asks the runner to stop: one that has not begun yet ends without a result; one
        // already working finishes and reports.
        void Terminate();
        // Cuts the delay and the requests short and drops the result (the owner is
        // going away).
        void Abort();
        bool Finished() const { return finished_.load(); }
        void Join();

    private:
        void Execute();
        // One step of the chain on the shared request object; may call itself.
        void LoginStep(Net::HttpRequest& request, const std::string& url, int kind,
                       LoginDoneEventArgs& result);
        // The path and query of the login request ("/OperatorServer?cmd=301&...").
        std::string LoginQuery() const;
        // Whether the controller map holds an entry once the changes recorded so far
        // are applied.
        bool ControllersRegistered() const;

        Loginer* owner_;
        uint64_t id_;
        Arguments args_;
        ChannelHost* host_;
        std::string productVersion_;
        RequestFactory factory_;

        int depth_ = 0;
        int steps_ = 0;
        // Redirect targets followed (upper-cased) and server-list entries tried.
        std::vector<std::string> triedUrls_;
        // A server accepted in this chain in a way that registers a controller.
        bool acceptedHere_ = false;
        // The result as the last accepting answer left it: a server list that succeeds
        // reports the operator data of the server that accepted, not of a later refusal.
        std::unique_ptr<LoginDoneEventArgs> lastAccepted_;
        std::unique_ptr<LoginDoneEventArgs> result_;

        std::shared_ptr<Platform::StopSignal> stop_;
        std::atomic<bool> terminated_{false};
        std::atomic<bool> finished_{false};
        std::thread thread_;
    };

    // `env`: the channel environment whose host (the session object) the logins read, at
    // each Login call; null takes the default environment.
    explicit Loginer(std::shared_ptr<ChannelEnvironment> env = nullptr);
    // Stops every runner (their delays and requests end at once) and waits for them; a
    // result that is not yet delivered is dropped.
    ~Loginer();
    Loginer(const Loginer&) = delete;
    Loginer& operator=(const Loginer&) = delete;

    // Starts a login and returns at once. The runner of the previous call is asked to
    // stop (see RunnerThread::Terminate). Returns the number of this call, which its
    // result carries (LoginDoneEventArgs::runnerId).
    uint64_t Login(Arguments args);

    // Cuts every unfinished runner short (its delay and its request end at once). One
    // that was in its delay sends no request and gives no result; one whose request was
    // under way may still report a failure.
    void CancelPending();

    void SetOnLoginDone(LoginDoneHandler handler);
    LoginDoneHandler GetOnLoginDone() const;
    // Calls OnLoginDone with the result when one is set and the Loginer is not being
    // destroyed; otherwise the result is freed.
    void FireLoginDone(Loginer* sender, std::unique_ptr<LoginDoneEventArgs> result);

    // Where the runners get their request objects (the program's HTTP client unless
    // replaced); used by the next Login calls.
    void SetRequestFactory(RequestFactory factory);

private:
    std::shared_ptr<ChannelEnvironment> env_;

    mutable std::mutex handlerMutex_;  // the closure; held while it runs
    LoginDoneHandler onLoginDone_;
    // Set (under handlerMutex_) when destruction begins: no more logins, no more results.
    std::atomic<bool> closed_{false};

    std::mutex runnersMutex_;  // the runners and the request factory
    RequestFactory factory_;
    std::list<std::unique_ptr<RunnerThread>> runners_;  // the current runner is the last
    uint64_t lastRunnerId_ = 0;
};

}  // namespace Kestrum::Velquin
