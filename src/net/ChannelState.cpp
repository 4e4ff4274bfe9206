#include "net/ChannelState.h"

#include <memory>

#include "net/HttpRequestFactory.h"
#include "net/HttpText.h"
#include "net/ProxySettings.h"
#include "platform/Tick.h"
#include "protocol/up/GetRandomID.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

bool Usable(const std::string& rid) {
    return !rid.empty() && rid != "0";
}

}  // namespace

std::string ChannelState::GetSessionId() const {
    std::lock_guard lock(mutex_);
    return sessionId_;
}

void ChannelState::SetSessionId(std::string id) {
    std::lock_guard lock(mutex_);
    sessionId_ = std::move(id);
}

std::string ChannelState::GetBaseUrl() const {
    std::lock_guard lock(mutex_);
    return baseUrl_;
}

void ChannelState::SetBaseUrl(std::string url) {
    std::lock_guard lock(mutex_);
    baseUrl_ = std::move(url);
}

void ChannelState::SetRid(std::string rid) {
    std::lock_guard lock(mutex_);
    rid_ = std::move(rid);
}

std::string ChannelState::PeekRid() const {
    std::lock_guard lock(mutex_);
    return rid_;
}

std::string ChannelState::GetRid(Net::HttpRequest* request) {
    {
        std::lock_guard lock(mutex_);
        if (Usable(rid_)) return rid_;
    }
    return FetchRid(request);
}

std::string ChannelState::TakeRid(Net::HttpRequest* request) {
    {
        std::lock_guard lock(mutex_);
        if (Usable(rid_)) {
            std::string rid = std::move(rid_);
            rid_.clear();
            return rid;
        }
    }
    std::string rid = FetchRid(request);
    SetRid("");
    return rid;
}

std::string ChannelState::FetchRid(Net::HttpRequest* request) const {
    const std::string baseUrl = GetBaseUrl();
    const std::string sessionId = GetSessionId();
    std::unique_ptr<Net::HttpRequest> own;
    if (!request) {
        own = Net::HttpRequestFactory::CreateChannelRequest();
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
