#include "net/ProxyTester.h"

#include "net/HttpRequestFactory.h"
#include "net/HttpText.h"
#include "platform/Tick.h"
#include "platform/WorkerThread.h"

namespace Kestrum::Velquin {

ProxyTester::RunnerThread::RunnerThread(ProxyTester* tester, std::string host, int port,
                                        std::string user, std::string password, std::string testUrl)
    : tester_(tester),
      host_(std::move(host)),
      port_(port),
      user_(std::move(user)),
      password_(std::move(password)),
      testUrl_(std::move(testUrl)),
      stop_(std::make_shared<Platform::StopSignal>()) {}

ProxyTester::RunnerThread::~RunnerThread() {
    Terminate();
    Join();
}

void ProxyTester::RunnerThread::Resume() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void ProxyTester::RunnerThread::Terminate() {
    stop_->Request();
}

void ProxyTester::RunnerThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void ProxyTester::RunnerThread::Execute() {
    auto result = std::make_unique<ProxyTestDoneEventArgs>();
    {
        // The test sends the reachability command through the proxy.
        auto request = Net::HttpRequestFactory::CreateChannelRequest();
        request->SetStopSignal(stop_);
        // The proxy under test, not the saved settings.
        request->SetProxy(host_, port_, user_, password_);
        std::string url = testUrl_ + "&tm=" + Net::TickToStr(Platform::GetTickCount());
        std::string reply;
        // Whatever the server answers counts: only reaching it matters.
        if (!request->Get(url, reply)) {
            result->ok = false;
            result->text = "Exception:Other Exception";
        }
    }
    tester_->FireProxyTestDone(tester_, std::move(result));
    finished_ = true;
}

ProxyTester::ProxyTester() = default;

ProxyTester::~ProxyTester() {
    std::list<std::unique_ptr<RunnerThread>> threads;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        threads.swap(threads_);
    }
    for (auto& t : threads) t->Terminate();
    threads.clear();  // joins each
}

void ProxyTester::SetOnProxyTestDone(DoneHandler handler) {
    std::lock_guard lock(mutex_);
    onProxyTestDone_ = std::move(handler);
}

void ProxyTester::Test(const std::string& host, int port, const std::string& user,
                       const std::string& password, const std::string& testUrl) {
    std::list<std::unique_ptr<RunnerThread>> finished;
    RunnerThread* runner = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        // Tests that have ended are freed here; one still running is left to finish.
        for (auto it = threads_.begin(); it != threads_.end();) {
            if ((*it)->Finished())
                finished.splice(finished.end(), threads_, it++);
            else
                ++it;
        }
        threads_.push_back(
            std::make_unique<RunnerThread>(this, host, port, user, password, testUrl));
        runner = threads_.back().get();
        runner->Resume();
    }
    finished.clear();
}

void ProxyTester::FireProxyTestDone(ProxyTester* sender,
                                    std::unique_ptr<ProxyTestDoneEventArgs> result) {
    // Held while the closure runs, so the destructor cannot pass while a result is on
    // its way to the dialog.
    std::lock_guard lock(mutex_);
    if (closed_ || !onProxyTestDone_) return;
    onProxyTestDone_(sender, std::move(result));
}

}  // namespace Kestrum::Velquin
