/*
 * Drives the web tabs: one shared instance keeps, for each operation and browser, the session ID
 * it last navigated with. Each tab method hands its command type and arguments to Run, which asks
 * ShouldNavigate and only then builds and sends the command. NavigateTab maps a numeric page type
 * to a tab method, and the two prevent pages bypass the memory entirely. Forget and Reset prune
 * the memory.
 */
#include "session/webtabs/TWebPageNavigationManager.h"

#include <algorithm>
#include <utility>

namespace Kestrum::Velquin {

// A function-local static, created on the first call and shared by every caller afterwards.
TWebPageNavigationManager& TWebPageNavigationManager::GetInstance() {
    static TWebPageNavigationManager instance;
    return instance;
}

bool TWebPageNavigationManager::ShouldNavigate(Operation operation, const WebNavigator& browser,
                                               uint8_t force) {
    // force 0 loads only on a session change, 1 always loads, and anything above 1 loads nothing
    // and records nothing.
    if (force > 1) return false;
    // Read on every call, so a relogin's new session ID is seen at once.
    std::string id = LMUpMessage2Base::GetSessionId();
    auto& list = remembered_[operation];
    // Entries are keyed by the browser's address, so Forget has to run before a browser goes away
    // or its entries stay behind.
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Remembered& r) { return r.browser == &browser; });
    // Nothing remembered reads as the empty session ID: the first unforced visit loads
    // unless there is no session yet.
    const std::string& remembered = it != list.end() ? it->sessionId : std::string();
    // Remembered "A" and current "A" with force 0 loads nothing; current "B" loads and stores "B".
    // With no session and nothing remembered, both sides are empty and nothing loads.
    if (force == 0 && remembered == id) return false;
    // Remembered before the page loads, whatever the page then does.
    if (it == list.end()) {
        list.push_back(Remembered{&browser, std::move(id)});
    } else {
        it->sessionId = std::move(id);
    }
    return true;
}

template <class Command, class... Args>
void TWebPageNavigationManager::Run(Operation operation, WebNavigator& browser, uint8_t force,
                                    Args&&... args) {
    // The command is built only when navigation happens, so skipped visits never build an address;
    // the extra arguments go to its constructor in order.
    if (!ShouldNavigate(operation, browser, force)) return;
    Command command(std::forward<Args>(args)...);
    command.Send(browser);
}

void TWebPageNavigationManager::NavigateLeaveword(WebNavigator& b, uint8_t f) {
    Run<LMUW404Leaveword>(kLeaveword, b, f);
}
void TWebPageNavigationManager::NavigateChatHistory(WebNavigator& b, uint8_t f) {
    Run<LMUW405ChatHistory>(kChatHistory, b, f);
}
void TWebPageNavigationManager::NavigateCompanyConfiguration(WebNavigator& b, uint8_t f) {
    Run<LMUW403CompanyConfiguration>(kCompanyConfiguration, b, f);
}
void TWebPageNavigationManager::NavigateWebScriptConfiguration(WebNavigator& b, uint8_t f) {
    Run<LMUW408WebScriptConfiguration>(kWebScriptConfiguration, b, f);
}
void TWebPageNavigationManager::NavigateStyleConfiguration(WebNavigator& b, uint8_t f) {
    Run<LMUW413StyleConfiguration>(kStyleConfiguration, b, f);
}
void TWebPageNavigationManager::NavigateOperatorManagement(WebNavigator& b, uint8_t f) {
    Run<LMUW409OperatorManagement>(kOperatorManagement, b, f);
}
void TWebPageNavigationManager::NavigateMyInfoManagement(WebNavigator& b, uint8_t f) {
    Run<LMUW329MyInfoManagement>(kMyInfoManagement, b, f);
}
void TWebPageNavigationManager::NavigateAccount(WebNavigator& b, uint8_t f) {
    Run<LMUW340Account>(kAccount, b, f);
}
void TWebPageNavigationManager::NavigateDataAnalyze(WebNavigator& b, uint8_t f) {
    Run<LMUW341DataAnalyze>(kDataAnalyze, b, f);
}
void TWebPageNavigationManager::NavigateNotefyTab(WebNavigator& b, uint8_t f) {
    Run<LMUW364NotefyTab>(kNotefyTab, b, f);
}
void TWebPageNavigationManager::NavigateOrderManage(WebNavigator& b, uint8_t f) {
    Run<LMUW3005OrderManage>(kOrderManage, b, f);
}
void TWebPageNavigationManager::NavigateMerchantPlatoform(WebNavigator& b, uint8_t f) {
    Run<LMUW3015MerchantPlatoform>(kMerchantPlatoform, b, f);
}
void TWebPageNavigationManager::NavigateMessageCenter(WebNavigator& b, uint8_t f) {
    Run<LMUW3015MessageCenter>(kMessageCenter, b, f);
}
void TWebPageNavigationManager::NavigateCenterPlatform(WebNavigator& b, uint8_t f) {
    Run<LMUW3016CenterPlatform>(kCenterPlatform, b, f);
}
void TWebPageNavigationManager::NavigateSmsRecord(WebNavigator& b, uint8_t f) {
    Run<LMUW414SmsRecord>(kSmsRecord, b, f);
}
void TWebPageNavigationManager::NavigateMonitorInfo(WebNavigator& b, uint8_t f) {
    Run<LMUW355MonitorInfo>(kMonitorInfo, b, f);
}
void TWebPageNavigationManager::NavigateFaqLore(WebNavigator& b, uint8_t f) {
    Run<LMUW3014FaqLore>(kFaqLore, b, f);
}
void TWebPageNavigationManager::NavigateSmsHistoryList(WebNavigator& b, const std::string& phone,
                                                       uint8_t f) {
    Run<LMUW3005smsHistoryList>(kSmsHistoryList, b, f, phone);
}
void TWebPageNavigationManager::NavigateProductDetail(WebNavigator& b, const std::string& page,
                                                      const std::string& shopId,
                                                      const std::string& userId, uint8_t f) {
    // Forwarded in the order page, shop ID, user ID, which is the order the command's constructor
    // takes them.
    Run<LMUW3015ProductDetail>(kProductDetail, b, f, page, shopId, userId);
}

void TWebPageNavigationManager::NavigateServerPreventIP(WebNavigator& browser, uint8_t,
                                                        const std::string& ip) {
    // No memory entry is read or written, so these pages load on every call and Forget or Reset
    // never touch them.
    LMUW351ServerPreventIP(ip).Send(browser);
}

void TWebPageNavigationManager::NavigateServerPreventLogin(WebNavigator& browser, uint8_t,
                                                           const std::string& userId,
                                                           const std::string& name) {
    LMUW354ServerPreventLogin(userId, name).Send(browser);
}

bool TWebPageNavigationManager::NavigateTab(int pageType, WebNavigator& b, uint8_t force) {
    switch (pageType) {
        case 0:
            NavigateLeaveword(b, force);
            break;
        case 1:
            NavigateChatHistory(b, force);
            break;
        case 2:
            NavigateCompanyConfiguration(b, force);
            break;
        case 3:
            NavigateWebScriptConfiguration(b, force);
            break;
        case 4:
            NavigateStyleConfiguration(b, force);
            break;
        case 5:
            NavigateOperatorManagement(b, force);
            break;
        case 6:
            NavigateMyInfoManagement(b, force);
            break;
        case 7:
            NavigateAccount(b, force);
            break;
        case 8:
            NavigateDataAnalyze(b, force);
            break;
        // The notice and order pages change on the server all the time: every visit.
        case 9:
            // Force 1 is passed whatever the caller gave, so even a force above 1 loads these two
            // pages.
            NavigateNotefyTab(b, 1);
            break;
        case 10:
            NavigateOrderManage(b, 1);
            break;
        case 11:
            NavigateMerchantPlatoform(b, force);
            break;
        case 12:
            NavigateMessageCenter(b, force);
            break;
        case 13:
            NavigateCenterPlatform(b, force);
            break;
        case 14:
            NavigateSmsRecord(b, force);
            break;
        // Returns before the closing true, so callers can tell an unknown page type apart.
        default:
            return false;
    }
    return true;
}

void TWebPageNavigationManager::Forget(const WebNavigator& browser) {
    for (auto& list : remembered_) {
        // A browser can have an entry under each operation, so every list is searched.
        std::erase_if(list, [&](const Remembered& r) { return r.browser == &browser; });
    }
}

void TWebPageNavigationManager::Reset() {
    // The array of lists stays; afterwards an unforced visit compares against the empty ID and
    // loads once a session exists.
    for (auto& list : remembered_) list.clear();
}

}  // namespace Kestrum::Velquin
