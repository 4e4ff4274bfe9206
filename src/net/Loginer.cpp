#include "net/Loginer.h"

#include <exception>
#include <utility>

#include "config/ConfigModule.h"
#include "net/ChannelEnvironment.h"
#include "net/ChannelHost.h"
#include "net/HttpRequest.h"
#include "net/HttpRequestFactory.h"
#include "platform/AsciiText.h"
#include "platform/DebugOutput.h"
#include "platform/WorkerThread.h"
#include "protocol/down/LoginReceipt.h"
#include "protocol/up/Login.h"
#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

// The tag of the login's trace lines. Failures are logged under
// "Loginer::RunnerThread::Execute" instead: both spellings are what log readers search
// for, so both stay.
constexpr const char* kTag = "Loginer.RunnerThread.Execute";

using Change = LoginDoneEventArgs::Change;

// Whether a server address named by a receipt (redirect target, server-list entry) may
// be followed from the request `from`; logs the refusal.
bool MayFollow(const std::string& from, const std::string& target, std::string_view what) {
    if (Util::MayFollow(from, target)) return true;
    Log().Error(kTag, std::string("refused ") + std::string(what) +
                          (Util::IsWebAddress(target) ? " from https down to http: "
                                                      : " to an address that is not http(s): ") +
                          MaskSecrets(target));
    return false;
}

// The entries of a server list: split at each "|" from the left; an empty piece ends the
// splitting and the unsplit rest, when not empty, is one further entry.
std::vector<std::string> SplitServerList(const std::string& list) {
    std::vector<std::string> entries;
    size_t pos = 0;
    while (pos < list.size()) {
        size_t bar = list.find('|', pos);
        if (bar == std::string::npos) {
            entries.push_back(list.substr(pos));
            break;
        }
        if (bar == pos) {
            entries.push_back(list.substr(pos));
            break;
        }
        entries.push_back(list.substr(pos, bar - pos));
        pos = bar + 1;
    }
    return entries;
}

void Fail(LoginDoneEventArgs& result, const char* text) {
    result.ClearFlags();
    result.message = text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// RunnerThread

Loginer::RunnerThread::RunnerThread(Loginer* owner, uint64_t id, Arguments args,
                                    ChannelHost* host, std::string productVersion,
                                    RequestFactory factory)
    : owner_(owner),
      id_(id),
      args_(std::move(args)),
      host_(host),
      productVersion_(std::move(productVersion)),
      factory_(std::move(factory)),
      stop_(std::make_shared<Platform::StopSignal>()) {}

Loginer::RunnerThread::~RunnerThread() {
    Abort();
    Join();
}

void Loginer::RunnerThread::Resume() {
    if (thread_.joinable() || finished_) return;
    thread_ = std::thread([this] {
        try {
            Execute();
        } catch (const std::exception& e) {
            Log().Error("Loginer::RunnerThread::Execute", e.what());
        } catch (...) {
            Log().Error("Loginer::RunnerThread::Execute", "unknown exception");
        }
        finished_ = true;
    });
}

void Loginer::RunnerThread::Terminate() {
    terminated_ = true;
}

void Loginer::RunnerThread::Abort() {
    terminated_ = true;
    stop_->Request();
}

void Loginer::RunnerThread::Join() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();  // only reached when a handler misbehaves; never join oneself
    else
        thread_.join();
}

void Loginer::RunnerThread::Execute() {
    if (terminated_) return;  // asked to stop before it began: no result
    if (!stop_->SleepFor(args_.delay)) return;

    auto request = factory_ ? factory_() : Net::HttpRequestFactory::CreateChannelRequest();
    request->SetChannelClient(true);  // the login command
    request->SetStopSignal(stop_);
    request->SetSessionId(host_ ? host_->GetMainSessionId() : std::string());
    request->SetProxy(args_.proxyHost, args_.proxyPort, args_.proxyUser, args_.proxyPassword);

    std::string url;
    try {
        url = AppConfig::ServerConfig::Instance().GetCurrentUrl();
    } catch (const std::exception& e) {
        Log().Error("Loginer::RunnerThread::Execute", e.what());
    }
    result_ = std::make_unique<LoginDoneEventArgs>();
    result_->runnerId = id_;
    LoginStep(*request, url, 1, *result_);
}

std::string Loginer::RunnerThread::LoginQuery() const {
    Velquin::Login command(args_.companyId, args_.operatorId, args_.password, args_.status,
                           productVersion_, false, args_.ssoLogin, args_.vcode, args_.onir,
                           args_.token);
    return command.GetUrl();
}

bool Loginer::RunnerThread::ControllersRegistered() const {
    return acceptedHere_ || (host_ && host_->ControllerCount() > 0);
}

void Loginer::RunnerThread::LoginStep(Net::HttpRequest& request, const std::string& url, int kind,
                                      LoginDoneEventArgs& result) {
    ++depth_;
    result.companyID = args_.companyId;
    result.operatorID = args_.operatorId;
    result.password = args_.password;
    result.token = args_.token;
    result.changes.push_back({Change::Kind::OwnOperatorId, args_.operatorId, {}});

    // The first request appends the login query; a redirect URL already carries the
    // server's own query, and a list entry comes with the query appended.
    std::string query;
    std::string requestUrl = url;
    if (kind == 1) {
        query = LoginQuery();
        requestUrl += query;
    }

    std::string answer;
    bool answered = false;
    if (depth_ > kMaxDepth || ++steps_ > kMaxSteps) {
        // A server that redirects to ever new addresses would otherwise nest steps
        // without end.
        Log().Error(kTag, "too many redirects in one login, stopped at " + MaskSecrets(requestUrl));
        Fail(result, kTimeoutText);
    } else {
        Platform::DebugOutput("BeginLogin");
        Platform::DebugOutput("代理信息SetProxy:: proxyIP=" + args_.proxyHost + "&port=" +
                              std::to_string(args_.proxyPort) + "&pUser=" + args_.proxyUser +
                              "&pPassword=" + (args_.proxyPassword.empty() ? "" : "***"));
        Log().Log(Loger::kStamp, kTag, "Login url=" + MaskSecrets(requestUrl));
        // The chain hands the session that the last answer left on to the server it asks
        // next (a redirect target, a list entry), which a session taken from a cookie would
        // otherwise not reach.
        request.SetSessionId(request.GetSessionId());
        answered = request.GetEx(requestUrl, answer);
        if (!answered) {
            Fail(result, kTimeoutText);
            Log().Debug(kTag, "Login with an exception of " + Net::DescribeFailureOf(request));
        }
    }
    if (answered) {
        try {
            Log().Log(Loger::kStamp, "login-ret:", MaskReply(answer));
            result.sessionID = request.GetSessionId();
            LoginReceipt receipt;
            receipt.Restore(answer);
            result.success = receipt.rtp == 1;
            result.oldClient = receipt.old;
            result.isAdmin = receipt.ptp == 5;
            result.isHidden = receipt.sta == 4;
            result.rm = receipt.rm;
            result.message = receipt.text;
            result.oid = receipt.oid;
            result.server = receipt.server;
            result.permissions = receipt.permissions;
            result.impt = receipt.impt;

            switch (receipt.rtp) {
                case 0:
                    if (!receipt.impt.empty()) result.needVerifyCode = true;
                    break;
                case 1:
                    if (kind >= 4) break;
                    // The accepted server becomes the base of every later request: only
                    // http(s), and never plain http after a login over https.
                    if (!MayFollow(requestUrl, receipt.server, "an accepted server")) {
                        Fail(result, kUnknownErrorText);
                        break;
                    }
                    if (kind <= 2) {
                        Log().Log(Loger::kStamp, "login-ret1:", receipt.server);
                        Log().Debug(kTag, "Login ret=" + MaskReply(answer));
                        result.changes.push_back(
                            {Change::Kind::ServerAccepted, receipt.server, result.sessionID});
                    } else {
                        Log().Log(Loger::kStamp, "Multy-Login-ret1:", receipt.server);
                        Log().Debug(kTag, "Multy-Login ret=" + MaskReply(answer));
                        result.changes.push_back(
                            {Change::Kind::ListServerAccepted, receipt.server, result.sessionID});
                    }
                    acceptedHere_ = true;
                    lastAccepted_ = std::make_unique<LoginDoneEventArgs>(result);
                    break;
                case 2: {
                    const std::string target = receipt.server;
                    const std::string upper = Platform::AsciiUpperCopy(target);
                    bool tried = false;
                    for (const auto& t : triedUrls_) tried = tried || t == upper;
                    if (tried) {
                        if (kind <= 2) Fail(result, kTimeoutText);
                        break;
                    }
                    if (!MayFollow(requestUrl, target, "a redirect")) {
                        Fail(result, kUnknownErrorText);
                        break;
                    }
                    // The server root is what stands before "/OperatorServer"; a target
                    // without it leaves the persisted address as it is.
                    const size_t servlet = target.find("/OperatorServer");
                    const std::string root =
                        servlet == std::string::npos ? std::string() : target.substr(0, servlet);
                    Log().Log(Loger::kStamp, "login-ret2:", root);
                    if (!root.empty())
                        result.changes.push_back({Change::Kind::ServerRedirected, root, {}});
                    triedUrls_.push_back(upper);
                    LoginStep(request, target, kind + 1, result);
                    break;
                }
                case 3: {
                    const std::vector<std::string> entries = SplitServerList(receipt.server);
                    if (query.empty()) query = LoginQuery();
                    for (const auto& entry : entries) {
                        Log().Log(Loger::kStamp, "login-ret3:", entry);
                        // A server this chain has tried already (a list inside a list) is
                        // not logged in to again.
                        bool tried = false;
                        for (const auto& t : triedUrls_)
                            tried = tried || Platform::EqualsNoCase(t, entry);
                        if (tried) continue;
                        triedUrls_.push_back(entry);
                        if (!MayFollow(requestUrl, entry, "a server-list entry")) {
                            Fail(result, kUnknownErrorText);
                            continue;
                        }
                        LoginStep(request, entry + query, 3, result);
                    }
                    if (ControllersRegistered()) {
                        if (lastAccepted_) {
                            // The values of the last accepting answer; the changes stay
                            // those of the whole chain, and a code request is never
                            // cleared.
                            std::vector<Change> changes = std::move(result.changes);
                            const bool needVerifyCode = result.needVerifyCode;
                            std::string impt = std::move(result.impt);
                            result = *lastAccepted_;
                            result.changes = std::move(changes);
                            if (needVerifyCode) {
                                result.needVerifyCode = true;
                                result.impt = std::move(impt);
                            }
                        }
                        result.success = true;
                        result.oldClient = false;
                    } else {
                        Fail(result, kTimeoutText);
                    }
                    break;
                }
                default:
                    break;
            }
            Log().Debug(kTag, "Login ret=" + MaskReply(answer));
            Log().Error("login in " + args_.proxyUser, "");
        } catch (const std::exception& e) {
            Log().Error("Loginer::RunnerThread::Execute", e.what());
            Fail(result, kUnknownErrorText);
            Log().Error(kTag, "Parse the ret with an exception，ret:" + MaskReply(answer) + " " +
                                  e.what() + " " + MaskSecrets(requestUrl));
        }
    }

    if (depth_ > 1) {
        --depth_;
        return;
    }
    depth_ = 0;
    owner_->FireLoginDone(owner_, std::move(result_));
}

// ---------------------------------------------------------------------------------------
// Loginer

Loginer::Loginer(std::shared_ptr<ChannelEnvironment> env)
    : env_(env ? std::move(env) : ChannelEnvironment::Default()) {}

Loginer::~Loginer() {
    {
        // Waits for a result that is being handed over right now; later ones are dropped.
        std::lock_guard lock(handlerMutex_);
        closed_ = true;
    }
    std::list<std::unique_ptr<RunnerThread>> runners;
    {
        std::lock_guard lock(runnersMutex_);
        runners.swap(runners_);
    }
    for (auto& r : runners) r->Abort();
    runners.clear();  // joins each
}

uint64_t Loginer::Login(Arguments args) {
    std::string productVersion;
    try {
        productVersion = AppConfig::GeneralConfig::Instance().GetProductVersion();
    } catch (const std::exception& e) {
        Log().Error("Loginer::Login", e.what());
    }
    ChannelHost* host = env_->GetHost();

    std::list<std::unique_ptr<RunnerThread>> finished;
    uint64_t id = 0;
    {
        std::lock_guard lock(runnersMutex_);
        if (closed_.load()) return 0;
        for (auto it = runners_.begin(); it != runners_.end();) {
            if ((*it)->Finished())
                finished.splice(finished.end(), runners_, it++);
            else
                ++it;
        }
        if (!runners_.empty()) runners_.back()->Terminate();
        id = ++lastRunnerId_;
        runners_.push_back(std::make_unique<RunnerThread>(this, id, std::move(args), host,
                                                          std::move(productVersion), factory_));
        runners_.back()->Resume();
    }
    finished.clear();
    return id;
}

void Loginer::CancelPending() {
    std::lock_guard lock(runnersMutex_);
    for (auto& runner : runners_)
        if (!runner->Finished()) runner->Abort();
}

void Loginer::SetOnLoginDone(LoginDoneHandler handler) {
    std::lock_guard lock(handlerMutex_);
    onLoginDone_ = std::move(handler);
}

Loginer::LoginDoneHandler Loginer::GetOnLoginDone() const {
    std::lock_guard lock(handlerMutex_);
    return onLoginDone_;
}

void Loginer::FireLoginDone(Loginer* sender, std::unique_ptr<LoginDoneEventArgs> result) {
    std::lock_guard lock(handlerMutex_);
    if (closed_.load() || !onLoginDone_) return;
    onLoginDone_(sender, std::move(result));
}

void Loginer::SetRequestFactory(RequestFactory factory) {
    std::lock_guard lock(runnersMutex_);
    factory_ = std::move(factory);
}

}  // namespace Kestrum::Velquin
