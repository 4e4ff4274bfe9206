#include "net/SRAgentController.h"

#include <memory>

#include "net/HttpRequestFactory.h"
#include "net/HttpText.h"
#include "net/ProxySettings.h"
#include "net/TFastServerDetector.h"
#include "platform/Tick.h"
#include "protocol/up/GetRandomID.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {

SRAgentController::SRAgentController(BusinessAgent* owner) : owner_(owner) {
    InitState(TFastServerDetector::GetInstance().GetFastUrl(), "");
}

SRAgentController::SRAgentController(BusinessAgent* owner, std::string sessionId,
                                     std::string serverUrl)
    : owner_(owner) {
    InitState(std::move(serverUrl), std::move(sessionId));
}

SRAgentController::~SRAgentController() = default;

void SRAgentController::InitState(std::string baseUrl, std::string sessionId) {
    {
        std::lock_guard lock(mutex_);
        baseUrl_ = std::move(baseUrl);
        sessionId_ = std::move(sessionId);
    }
    SetRid("");
    reloginCount_ = 0;
    savedStatus_ = 0;
}

std::string SRAgentController::GetSessionId() const {
    std::lock_guard lock(mutex_);
    return sessionId_;
}

void SRAgentController::SetSessionId(std::string id) {
    std::lock_guard lock(mutex_);
    sessionId_ = std::move(id);
}

std::string SRAgentController::GetBaseUrl() const {
    std::lock_guard lock(mutex_);
    return baseUrl_;
}

void SRAgentController::SetBaseUrl(std::string url) {
    std::lock_guard lock(mutex_);
    baseUrl_ = std::move(url);
}

void SRAgentController::SetRid(std::string rid) {
    std::lock_guard lock(mutex_);
    rid_ = std::move(rid);
}

std::string SRAgentController::GetRid(Net::HttpRequest* request) {
    std::string baseUrl;
    std::string sessionId;
    {
        std::lock_guard lock(mutex_);
        if (!rid_.empty() && rid_ != "0") return rid_;
        baseUrl = baseUrl_;
        sessionId = sessionId_;
    }
    std::unique_ptr<Net::HttpRequest> own;
    if (!request) {
        own = Net::HttpRequestFactory::CreateIndyHttpRequest();
        request = own.get();
    }
    GetRandomID command;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string url =
            baseUrl + command.GetUrl() + "&tm=" + Net::TickToStr(Platform::GetTickCount());
        Net::ProxySettings proxy = Net::CurrentProxySettings();
        request->SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
        request->SetSessionId(sessionId);
        std::string reply;
        if (!request->Get(url, reply)) continue;
        int64_t value = 0;
        if (!Net::ParseNumericAnswer(reply, value)) {
            Log().Warn("SRAgentController::GetRid",
                       "'" + MaskSecrets(reply.substr(0, 64)) + "' is not a valid integer value");
            continue;
        }
        if (value != 0) return std::to_string(value);
    }
    return "";
}

}  // namespace Kestrum::Velquin
