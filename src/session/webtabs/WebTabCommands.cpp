/*
 * Builds the server page addresses for the web tabs and sends them to a browser. The operator and
 * manager bases append the session ID as path parameter and query value, plus a local-time stamp
 * in seconds. Each command's Address adds its own query; LMUWebsite::Send logs the masked address
 * and navigates, or only warns when the address is empty. The clock behind the stamp can be
 * replaced through SetClock, guarded by a mutex.
 */
#include "session/webtabs/WebTabCommands.h"

#include <mutex>
#include <utility>

#include "net/TFastServerDetector.h"
#include "session/SessionClock.h"
#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/TextEscape.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

// Function-local statics are built on first use, so calls during static initialization in other
// files find them ready.
std::mutex& ClockMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SessionClock>& InstalledClock() {
    static std::shared_ptr<SessionClock> clock;
    return clock;
}

// servlet + ";jsessionid=" + id + "?jsessionid=" + id + "&tm=" + local seconds, or ""
// when the server address is no web address. An empty session ID stands empty in both
// places: the server's page then asks for a login of its own.
std::string SessionBase(const std::string& servlet) {
    std::string id = LMUpMessage2Base::GetSessionId();
    if (!Util::IsWebAddress(servlet)) return {};
    std::string url = servlet;
    url += ";jsessionid=";
    url += id;
    url += "?jsessionid=";
    url += id;
    url += "&tm=";
    url += std::to_string(LMUWebsite::LocalSeconds());
    return url;
}

}  // namespace

void LMUWebsite::Send(WebNavigator& browser) const {
    std::string tag = std::string(ClassName()) + ".Send";
    std::string url = Address();
    if (url.empty()) {
        Log().Warn(tag, "no server address: nothing opened");
        return;
    }
    Log().Debug(tag, MaskSecrets(url));
    browser.Navigate(url);
}

std::string LMUWebsite::GetOperatorServerUrl() {
    return SessionBase(LMUpMessage2Base::GetOperatorServerUrl());
}

std::string LMUWebsite::GetManagerServerUrl() {
    return SessionBase(LMUpMessage2Base::GetOperatorManagerServerUrl());
}

int64_t LMUWebsite::LocalSeconds() {
    std::shared_ptr<SessionClock> clock;
    {
        std::lock_guard lock(ClockMutex());
        clock = InstalledClock();
    }
    if (!clock) clock = SessionClock::System();
    int64_t ms = clock->NowMs();
    // Rounds half away from zero: 1500 ms gives 2, 1499 gives 1, -1500 gives -2.
    int64_t seconds = ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
    // The local offset is looked up for the same instant the seconds came from.
    return seconds + clock->LocalOffsetSeconds(ms);
}

void LMUWebsite::SetClock(std::shared_ptr<SessionClock> clock) {
    std::lock_guard lock(ClockMutex());
    InstalledClock() = std::move(clock);
}

std::string LMUWebsite::QueryValue(const std::string& text) {
    return UrlEncodeUtf8(text);
}

std::string LMUW351ServerPreventIP::Address() const {
    std::string base = GetOperatorServerUrl();
    if (base.empty()) return base;
    base += "&cmd=351&ip=";
    // An empty IP leaves "&ip=" with no value and no action parameter.
    if (!ip_.empty()) {
        base += QueryValue(ip_);
        base += "&action=add";
    }
    return base;
}

std::string LMUW354ServerPreventLogin::Address() const {
    std::string base = GetOperatorServerUrl();
    if (base.empty()) return base;
    base += "&cmd=354&userID=";
    // The user ID and name go in only together; with either empty, "&userID=" stays bare.
    if (!userId_.empty() && !name_.empty()) {
        base += QueryValue(userId_);
        base += "&name=";
        base += QueryValue(name_);
    }
    return base;
}

std::string LMUW3005CommonPageLoginAgent::Address() const {
    std::string base = GetOperatorServerUrl();
    // page_ carries its own leading "&", as the constructor below shows with "&page=".
    return base.empty() ? base : base + "&cmd=3005" + page_;
}

LMUW3005smsHistoryList::LMUW3005smsHistoryList(const std::string& phone)
    : LMUW3005CommonPageLoginAgent("&page=sms/smsHistoryList.jsp&phone=" + QueryValue(phone)) {}

LMUW3015ProductDetail::LMUW3015ProductDetail(const std::string& page, const std::string& shopId,
                                             const std::string& userId)
    : LMUW3005CommonPageLoginAgent(3015, std::string()) {
    // Here page_ holds the complete address, base included, and stays empty when the operator
    // server address is no web address.
    std::string base = GetOperatorServerUrl();
    if (base.empty()) return;
    page_ = base + "&cmd=3015&action=3&page=" + QueryValue(page) + "&shopid=" + QueryValue(shopId) +
            "&userId=" + QueryValue(userId);
}

std::string LMUW314Invlited::Address() const {
    std::string server = TFastServerDetector::GetInstance().GetFastUrl();
    // Built on the fast server address rather than a session base, so it carries no session ID or
    // time stamp.
    if (!Util::IsWebAddress(server)) return {};
    return server + "/chatClient/invite/selector.jsp";
}

}  // namespace Kestrum::Velquin
