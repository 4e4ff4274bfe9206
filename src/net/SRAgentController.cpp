#include "net/SRAgentController.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "net/ChannelCall.h"
#include "net/ChannelHost.h"
#include "net/ChannelState.h"
#include "net/LoginDoneEventArgs.h"
#include "net/Loginer.h"
#include "net/ProxySettings.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/SendingLiveMessageAgent.h"
#include "net/TFastServerDetector.h"
#include "platform/Payload.h"
#include "protocol/up/ConnectionStatus.h"
#include "protocol/up/LMUpMessage.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

std::shared_ptr<ChannelEnvironment> OrDefault(std::shared_ptr<ChannelEnvironment> env) {
    return env ? std::move(env) : ChannelEnvironment::Default();
}

}  // namespace

SRAgentController::SRAgentController(std::shared_ptr<ChannelEnvironment> env)
    : env_(OrDefault(std::move(env))), state_(std::make_shared<ChannelState>()) {
    MakeThreads();
    InitState(TFastServerDetector::GetInstance().GetFastUrl(), "");
}

SRAgentController::SRAgentController(std::string sessionId,
                                     std::string serverUrl, std::shared_ptr<ChannelEnvironment> env)
    : env_(OrDefault(std::move(env))), state_(std::make_shared<ChannelState>()) {
    MakeThreads();
    InitState(std::move(serverUrl), std::move(sessionId));
}

SRAgentController::~SRAgentController() {
    Stop();
    Shutdown();
}

void SRAgentController::MakeThreads() {
    // The order of the channel: sending thread (paused), receiving thread (paused), the
    // relogin driver, then retry threads A, B and C (running at once).
    sending_ = std::make_unique<SendingLiveMessageAgent>(
        state_, env_, [this](RetryThreadId id) { return GetRetryThread(id); });
    receiving_ = std::make_unique<ReceivingLiveMessageAgent>(state_, env_);
    loginer_ = std::make_unique<Loginer>(env_);
    retryA_ = std::make_unique<SendMsgRetryThread>(RetryThreadId::A, state_, env_);
    retryB_ = std::make_unique<SendMsgRetryThread>(RetryThreadId::B, state_, env_);
    retryC_ = std::make_unique<SendMsgRetryThread>(RetryThreadId::C, state_, env_);

    // The relogin's result arrives on the runner's thread; it is applied on the GUI thread,
    // as a call posted to the main window, and only while this controller exists.
    std::weak_ptr<int> alive = alive_;
    std::shared_ptr<ChannelEnvironment> env = env_;
    loginer_->SetOnLoginDone(
        [this, alive, env](Loginer*, std::unique_ptr<LoginDoneEventArgs> result) {
            auto target = env->mainWindow->Get();
            if (!target) {
                Log().Error("SRAgentController::OnReloginResult", "no main window: result dropped");
                return;
            }
            std::shared_ptr<LoginDoneEventArgs> shared(std::move(result));
            auto call = std::make_unique<ChannelCall>([this, alive, shared]() mutable {
                if (alive.expired() || !shared) return;
                auto owned = std::make_unique<LoginDoneEventArgs>(std::move(*shared));
                shared.reset();
                OnReloginResult(std::move(owned));
            });
            target->Post(Platform::Message(Platform::Msg::kChannelCall, std::move(call)));
        });
}

void SRAgentController::InitState(std::string baseUrl, std::string sessionId) {
    state_->SetBaseUrl(std::move(baseUrl));
    state_->SetSessionId(std::move(sessionId));
    SetRid("");
    reloginCount_ = 0;
    savedStatus_ = 0;
}

void SRAgentController::Shutdown() {
    // The relogin first: a result still on its way is dropped, a runner stops at once.
    alive_.reset();
    loginer_.reset();
    // Cut every request and wait short, then wait for the threads. The sending thread goes
    // before the retry threads it forwards to; whatever reaches a retry thread that has
    // ended is answered with 0.
    receiving_->Terminate();
    sending_->Abort();
    retryA_->Abort();
    retryB_->Abort();
    retryC_->Abort();
    sending_.reset();
    receiving_.reset();
    retryA_.reset();
    retryB_.reset();
    retryC_.reset();
}

std::string SRAgentController::GetSessionId() const {
    return state_->GetSessionId();
}

void SRAgentController::SetSessionId(std::string id) {
    state_->SetSessionId(std::move(id));
}

std::string SRAgentController::GetBaseUrl() const {
    return state_->GetBaseUrl();
}

void SRAgentController::SetBaseUrl(std::string url) {
    state_->SetBaseUrl(std::move(url));
}

std::string SRAgentController::GetRid(Net::HttpRequest* request) {
    return state_->GetRid(request);
}

void SRAgentController::SetRid(std::string rid) {
    state_->SetRid(std::move(rid));
}

SendMsgRetryThread* SRAgentController::GetRetryThread(RetryThreadId id) const {
    switch (id) {
        case RetryThreadId::A:
            return retryA_.get();
        case RetryThreadId::B:
            return retryB_.get();
        default:
            return retryC_.get();
    }
}

bool SRAgentController::PostCommand(std::unique_ptr<LMUpMessage> command) {
    return sending_->PostCommand(std::move(command));
}

void SRAgentController::SetPollRate(float rate) {
    if (receiving_) receiving_->SetPollRate(rate);
}

void SRAgentController::Activate() {
    sending_->Activate();
    receiving_->Activate();
}

void SRAgentController::Deactivate() {
    sending_->Deactivate();
    receiving_->Deactivate();
}

void SRAgentController::Stop() {
    // Relogging ends with the channel: a relogin waiting out its delay sends nothing, and
    // whatever one still at work reports is dropped.
    stopped_ = true;
    reloginCount_ = 0;
    if (loginer_) loginer_->CancelPending();
    if (!sending_) return;
    retryA_->PostQuit();
    retryB_->PostQuit();
    retryC_->PostQuit();
    sending_->PostQuit();
    receiving_->Terminate();
}

bool SRAgentController::SendingEnded() const {
    return !sending_ || !sending_->IsRunning();
}

void SRAgentController::OnConnectionStatus(const ConnectionStatus& status) {
    if (status.status == ConnectionStatus::kBad) ReloginStep();
}

int32_t SRAgentController::ReloginDelayMs(int32_t count) {
    // (c² · 1000) mod (600 · 1000) = 1000 · (c² mod 600), and c² mod 600 needs only c mod
    // 600, so no product can overflow.
    const int64_t c = static_cast<int64_t>(count) % 600;
    return static_cast<int32_t>(1000 * ((c * c) % 600));
}

void SRAgentController::ReloginStep() {
    if (!loginer_ || stopped_) return;  // stopped for good
    ChannelHost* host = env_->GetHost();
    if (reloginCount_ == 0) {
        // The first failure since the channel was last good: the status is saved before
        // the session object resets it.
        savedStatus_ = host ? host->GetReloginIdentity().status : 0;
        if (host) host->OnConnectionLost();
        receiving_->Deactivate();
    }
    if (reloginCount_ < INT32_MAX) ++reloginCount_;
    const int32_t delay = ReloginDelayMs(reloginCount_);
    if (host) host->FireReLoginTimes(delay, reloginCount_);
    if (savedStatus_ < 1) savedStatus_ = 2;

    const ChannelHost::ReloginIdentity identity =
        host ? host->GetReloginIdentity() : ChannelHost::ReloginIdentity{};
    const Net::ProxySettings proxy = Net::CurrentProxySettings();
    Log().Warn("SRAgentController::ReloginStep", "relogin attempt " +
                                                     std::to_string(reloginCount_) + " in " +
                                                     std::to_string(delay) + " ms");
    // The step replaces a relogin still pending: one still waiting out its delay is ended
    // before it logs in, and whatever an earlier one reports is dropped, so that one chain
    // of relogins runs and the channel keeps the session of the last login.
    loginer_->CancelPending();
    Loginer::Arguments args;
    args.delay = static_cast<int>(env_->clock->WorkerDelayMs(delay));
    args.companyId = identity.companyId;
    args.operatorId = identity.loginId;
    args.password = identity.password;
    args.proxyHost = proxy.server;
    args.proxyPort = proxy.port;
    args.proxyUser = proxy.user;
    args.proxyPassword = proxy.password;
    args.status = std::to_string(savedStatus_);
    args.onir = "1";  // a relogin
    currentRelogin_ = loginer_->Login(std::move(args));
}

void SRAgentController::OnReloginResult(std::unique_ptr<LoginDoneEventArgs> result) {
    if (!result || !loginer_ || stopped_) return;
    if (reloginCount_ == 0) {
        // A runner that was still at work when an earlier relogin succeeded: the channel
        // is good again, and its result changes nothing.
        Log().Warn("SRAgentController::OnReloginResult", "late relogin result dropped");
        return;
    }
    if (result->runnerId != currentRelogin_) {
        Log().Warn("SRAgentController::OnReloginResult", "replaced relogin result dropped");
        return;
    }
    // Only a login that gave a server a session renews the channel: a server list whose
    // entries all refused, or a redirect chain cut short, still counts as a success for
    // the login runner, but leaves the channel with the session that failed.
    const bool renewed =
        std::any_of(result->changes.begin(), result->changes.end(), [](const auto& change) {
            return change.kind == LoginDoneEventArgs::Change::Kind::ServerAccepted ||
                   change.kind == LoginDoneEventArgs::Change::Kind::ListServerAccepted;
        });
    ChannelHost* host = env_->GetHost();
    // The changes the login made to the session object, its channels and the settings:
    // during a relogin the runner only recorded them.
    if (host) host->ApplyLoginChanges(*result);
    if (result->success && renewed)
        OnReloginSucceeded(*result);
    else
        ReloginStep();
}

void SRAgentController::OnReloginSucceeded(const LoginDoneEventArgs& result) {
    receiving_->SetLastMsgTime(ReceivingLiveMessageAgent::kNoLastMsgTime);
    receiving_->RearmBadReport();
    ChannelHost* host = env_->GetHost();
    if (host) host->SetOwnOperatorAfterRelogin(result.oid, result.isHidden ? 4 : 1);
    receiving_->Activate();
    reloginCount_ = 0;
    Log().Warn("SRAgentController::OnReloginSucceeded", "relogin succeeded");
    if (host) host->OnReLoginSuccess(result.sessionID);
}

}  // namespace Kestrum::Velquin
