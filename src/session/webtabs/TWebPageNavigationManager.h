#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "session/webtabs/WebTabCommands.h"

namespace Kestrum::Velquin {

// Opens the server's pages in a browser only when they need it: each operation remembers
// the session ID it last navigated with, so a page stays as it is while the login lasts
// and loads again after a relogin brings a new session ID. The memory is per operation and
// per browser: a browser that never showed the page loads it (once there is a session)
// whatever the operation last did elsewhere. A forced visit always loads. GUI thread only.
class TWebPageNavigationManager {
public:
    static TWebPageNavigationManager& GetInstance();

    // The fifteen web tabs, in the order of their page types 0 to 14.
    void NavigateLeaveword(WebNavigator& browser, uint8_t force);
    void NavigateChatHistory(WebNavigator& browser, uint8_t force);
    void NavigateCompanyConfiguration(WebNavigator& browser, uint8_t force);
    void NavigateWebScriptConfiguration(WebNavigator& browser, uint8_t force);
    void NavigateStyleConfiguration(WebNavigator& browser, uint8_t force);
    void NavigateOperatorManagement(WebNavigator& browser, uint8_t force);
    void NavigateMyInfoManagement(WebNavigator& browser, uint8_t force);
    void NavigateAccount(WebNavigator& browser, uint8_t force);
    void NavigateDataAnalyze(WebNavigator& browser, uint8_t force);
    void NavigateNotefyTab(WebNavigator& browser, uint8_t force);
    void NavigateOrderManage(WebNavigator& browser, uint8_t force);
    void NavigateMerchantPlatoform(WebNavigator& browser, uint8_t force);
    void NavigateMessageCenter(WebNavigator& browser, uint8_t force);
    void NavigateCenterPlatform(WebNavigator& browser, uint8_t force);
    void NavigateSmsRecord(WebNavigator& browser, uint8_t force);

    void NavigateMonitorInfo(WebNavigator& browser, uint8_t force);
    void NavigateFaqLore(WebNavigator& browser, uint8_t force);
    void NavigateSmsHistoryList(WebNavigator& browser, const std::string& phone, uint8_t force);
    void NavigateProductDetail(WebNavigator& browser, const std::string& page,
                               const std::string& shopId, const std::string& userId, uint8_t force);
    // Always navigate; the force flag is not used.
    void NavigateServerPreventIP(WebNavigator& browser, uint8_t force, const std::string& ip);
    void NavigateServerPreventLogin(WebNavigator& browser, uint8_t force, const std::string& userId,
                                    const std::string& name);

    // The tab operation of a page type 0 to 14 (types 9 and 10 always forced); false for a
    // type outside that range, which navigates nothing.
    bool NavigateTab(int pageType, WebNavigator& browser, uint8_t force);

    // Forgets what was remembered for a browser that goes away.
    void Forget(const WebNavigator& browser);
    // Forgets every remembered session ID (tests, and a fresh process state).
    void Reset();

    TWebPageNavigationManager() = default;

private:
    enum Operation {
        kLeaveword,
        kChatHistory,
        kCompanyConfiguration,
        kWebScriptConfiguration,
        kStyleConfiguration,
        kOperatorManagement,
        kMyInfoManagement,
        kAccount,
        kDataAnalyze,
        kNotefyTab,
        kOrderManage,
        kMerchantPlatoform,
        kMessageCenter,
        kCenterPlatform,
        kSmsRecord,
        kMonitorInfo,
        kFaqLore,
        kSmsHistoryList,
        kProductDetail,
        kOperationCount
    };

    // The session rule: true (and the session ID remembered) when this operation must
    // navigate this browser.
    bool ShouldNavigate(Operation operation, const WebNavigator& browser, uint8_t force);
    template <class Command, class... Args>
    void Run(Operation operation, WebNavigator& browser, uint8_t force, Args&&... args);

    struct Remembered {
        const WebNavigator* browser = nullptr;
        std::string sessionId;
    };
    std::array<std::vector<Remembered>, kOperationCount> remembered_;
};

}  // namespace Kestrum::Velquin
