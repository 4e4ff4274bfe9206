/*
 * Sends a record command to a chat server over HTTP and turns its reply into a result message. The
 * constructor builds the request through a replaceable factory and applies the proxy and session
 * ID; ResolveServer picks the base URL and session for the command before Send; Send keeps the
 * reply text, which ParseReply then reads into a LMDownMessage2.
 */
#include "crm/LMUpMessage2.h"

#include <exception>
#include <mutex>
#include <utility>

#include "crm/LMDownMessage2.h"
#include "crm/RecordReply.h"
#include "crm/RecordSessionView.h"
#include "net/HttpRequestFactory.h"
#include "net/ProxySettings.h"
#include "net/TFastServerDetector.h"
#include "platform/Gbk.h"
#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {
namespace {

// Function-local statics, created on first use; the mutex guards every read and write of the
// factory.
std::mutex& FactoryMutex() {
    static std::mutex mutex;
    return mutex;
}

LMUpMessage2::RequestFactory& Factory() {
    static LMUpMessage2::RequestFactory factory;
    return factory;
}

std::unique_ptr<Net::HttpRequest> MakeRequest() {
    // The factory is copied under the lock and called outside it, so building a request never
    // holds the lock while SetRequestFactory waits.
    LMUpMessage2::RequestFactory factory;
    {
        std::lock_guard lock(FactoryMutex());
        factory = Factory();
    }
    // A record command is a command of the chat server's.
    std::unique_ptr<Net::HttpRequest> request =
        factory ? factory() : Net::HttpRequestFactory::CreateChannelRequest();
    if (request) request->SetChannelClient(true);
    return request;
}

// Wide text back to UTF-8.
std::string Narrow(const std::wstring& wide) {
    // Each wchar_t is taken as one code point and written as UTF-8.
    std::string out;
    out.reserve(wide.size());
    for (wchar_t wc : wide) {
        auto c = static_cast<char32_t>(wc);
        // Values no code point can have, such as 0xD800 or 0x110000, become U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        Platform::AppendUtf8(out, static_cast<uint32_t>(c));
    }
    return out;
}

}  // namespace

LMUpMessage2::LMUpMessage2(int32_t code) : LMUpMessage2Base(code), request_(MakeRequest()) {
    const Net::ProxySettings proxy = Net::CurrentProxySettings();
    request_->SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
    // The session known at construction; SetServer may replace it before Send.
    sessionId_ = GetSessionId();
    request_->SetSessionId(sessionId_);
}

LMUpMessage2::~LMUpMessage2() = default;

void LMUpMessage2::SetRequestFactory(RequestFactory factory) {
    std::lock_guard lock(FactoryMutex());
    Factory() = std::move(factory);
}

void LMUpMessage2::SetServer(std::string baseUrl, std::string sessionId) {
    baseUrl_ = std::move(baseUrl);
    sessionId_ = std::move(sessionId);
}

void LMUpMessage2::ResolveServer(const RecordSessionView& session) {
    const std::string fastUrl = TFastServerDetector::GetInstance().GetFastUrl();
    // A command that names no visitor goes to the fast server under the main session.
    if (!NamesVisitor()) {
        SetServer(fastUrl, session.MainSessionId());
        return;
    }
    std::string url;
    const std::string visitorId = ServerVisitorId();
    // An explicit visitor ID takes precedence over the current visitor; an unknown visitor or one
    // without a server URL falls back to the fast URL.
    if (!visitorId.empty()) {
        if (auto v = session.FindVisitor(visitorId)) url = v->serverUrl;
    } else if (auto current = session.CurrentVisitorId()) {
        if (auto v = session.FindVisitor(*current)) url = v->serverUrl;
    }
    if (url.empty()) url = fastUrl;
    // The server's own session when it has one, else the main session.
    std::string sessionId = session.SessionIdForServer(url).value_or(session.MainSessionId());
    SetServer(std::move(url), std::move(sessionId));
}

std::string LMUpMessage2::RequestUrl() const {
    return baseUrl_ +
           (IsManagerCommand() ? "/OperatorManagerServer?cmd=" : "/OperatorServer?cmd=") +
           std::to_string(GetCode());
}

void LMUpMessage2::SetSendError(std::string message) {
    sendError_ = std::move(message);
    // The reply is emptied so ParseReply reads nothing left over from an earlier send.
    reply_.clear();
}

void LMUpMessage2::Send() {
    const std::string url = RequestUrl();
    // Applied again here because SetServer may have changed the session since construction.
    request_->SetSessionId(sessionId_);
    std::string reply;
    switch (GetTransport()) {
        case Transport::Get:
            request_->Get(url, reply);
            break;
        case Transport::Post:
            request_->Post(url, Fields(), reply);
            break;
        case Transport::PostWide: {
            std::wstring wide;
            request_->PostEx(url, Fields(), wide);
            reply = Narrow(wide);
            break;
        }
    }
    reply_ = std::move(reply);
    // The reply is masked before it goes to the log.
    Log().Debug(std::string(ClassName()) + ".Send", " ret=" + MaskReply(reply_) + " " + url);
}

bool LMUpMessage2::ParseReply(LMDownMessage2& result) const {
    const std::string tag = std::string(ClassName()) + ".Execute";
    try {
        RestoreRecordReply(result, reply_);
        // A reply that loads but never reaches ContinueRestore leaves WasRead false; it and a
        // thrown exception both log an error and give false.
        if (result.WasRead()) return true;
        Log().Error(tag, "the reply is not a record document");
    } catch (const std::exception& e) {
        Log().Error(tag, e.what());
    }
    return false;
}

std::string LMUpMessage2::Text(std::string_view value) {
    // Form values are sent URL-encoded as UTF-8.
    return UrlEncodeUtf8(value);
}

std::string LMUpMessage2::Number(int64_t value) {
    return std::to_string(value);
}

}  // namespace Kestrum::Velquin
