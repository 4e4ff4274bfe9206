#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/LMUpMessage2Base.h"

namespace Kestrum::Velquin {

class SessionClock;

// Whatever shows a server page: the web-tab frames and the other panes' browsers. The
// commands below only hand it an address.
class WebNavigator {
public:
    virtual ~WebNavigator() = default;
    virtual void Navigate(const std::string& url) = 0;
};

// One server page: knows its address and sends a browser there. A command is made as a
// local value by the operation that navigates and lives only for that navigation.
class LMUWebsite : public LMUpMessage2Base {
public:
    explicit LMUWebsite(int32_t code) : LMUpMessage2Base(code) {}

    // Builds the address and hands it to the browser with one debug line (session ID
    // masked) tagged "<class>.Send". Without a web server address nothing is navigated and
    // one warning is logged.
    virtual void Send(WebNavigator& browser) const;

    // The page's full address ("" when it cannot be built).
    virtual std::string Address() const = 0;
    virtual const char* ClassName() const = 0;

    // The operator servlet with the session and time-stamp query:
    // <fast url>/OperatorServer;jsessionid=<id>?jsessionid=<id>&tm=<local seconds>.
    // Empty when the server address is not a web address; an empty session ID stands empty.
    static std::string GetOperatorServerUrl();
    // The same for "/OperatorManagerServer".
    static std::string GetManagerServerUrl();

    // Local wall time in whole seconds since 1970 (the local clock as it reads, no zone
    // correction), from the installed clock; the system clock when none is installed.
    static int64_t LocalSeconds();
    static void SetClock(std::shared_ptr<SessionClock> clock);

protected:
    // The query value of a free text: UTF-8, percent-escaped so it adds or changes no key.
    static std::string QueryValue(const std::string& text);
};

// Pages with nothing of their own: a servlet base and a fixed query tail.
template <int32_t Code, bool Manager>
class LMUWebsiteFixed : public LMUWebsite {
public:
    LMUWebsiteFixed() : LMUWebsite(Code) {}
    std::string Address() const override {
        std::string base = Manager ? GetManagerServerUrl() : GetOperatorServerUrl();
        return base.empty() ? base : base + Tail();
    }
    virtual const char* Tail() const = 0;
};

#define VELQUIN_WEB_PAGE(Name, Code, Manager, TailText)          \
    class Name : public LMUWebsiteFixed<Code, Manager> {         \
    public:                                                      \
        const char* Tail() const override { return TailText; }   \
        const char* ClassName() const override { return #Name; } \
    };

VELQUIN_WEB_PAGE(LMUW404Leaveword, 404, true, "&cmd=404")
VELQUIN_WEB_PAGE(LMUW405ChatHistory, 405, true, "&cmd=405")
VELQUIN_WEB_PAGE(LMUW403CompanyConfiguration, 403, true, "&cmd=403")
VELQUIN_WEB_PAGE(LMUW408WebScriptConfiguration, 408, true, "&cmd=408")
VELQUIN_WEB_PAGE(LMUW413StyleConfiguration, 413, true, "&cmd=413")
VELQUIN_WEB_PAGE(LMUW409OperatorManagement, 409, true, "&cmd=409")
VELQUIN_WEB_PAGE(LMUW329MyInfoManagement, 329, false, "&cmd=329")
// The account page is command 343 on the server.
VELQUIN_WEB_PAGE(LMUW340Account, 340, false, "&cmd=343")
VELQUIN_WEB_PAGE(LMUW341DataAnalyze, 341, false, "&cmd=341")
VELQUIN_WEB_PAGE(LMUW364NotefyTab, 364, false, "&cmd=364")
VELQUIN_WEB_PAGE(LMUW3005OrderManage, 3005, false,
                 "&cmd=3005&page=plugins/orderplugin/orderQuery.jsp")
VELQUIN_WEB_PAGE(LMUW3015MerchantPlatoform, 3015, false, "&cmd=3015&action=2")
VELQUIN_WEB_PAGE(LMUW3015MessageCenter, 3015, false, "&cmd=3015&action=1")
VELQUIN_WEB_PAGE(LMUW3016CenterPlatform, 3016, false, "&cmd=3016")
VELQUIN_WEB_PAGE(LMUW355MonitorInfo, 355, false, "&cmd=355")
VELQUIN_WEB_PAGE(LMUW3014FaqLore, 3014, false, "&cmd=3014")

#undef VELQUIN_WEB_PAGE

// The SMS records; its one text is always empty.
class LMUW414SmsRecord : public LMUWebsiteFixed<414, false> {
public:
    const char* Tail() const override { return "&cmd=3005&page=sms/smsList.jsp"; }
    const char* ClassName() const override { return "LMUW414SmsRecord"; }

private:
    std::string text_;
};

// The server's IP-blocking page, with the IP to add when one is given.
class LMUW351ServerPreventIP : public LMUWebsite {
public:
    explicit LMUW351ServerPreventIP(std::string ip) : LMUWebsite(351), ip_(std::move(ip)) {}
    std::string Address() const override;
    const char* ClassName() const override { return "LMUW351ServerPreventIP"; }

private:
    std::string ip_;
};

// The server's login-blocking page, with the user to add when both texts are given.
class LMUW354ServerPreventLogin : public LMUWebsite {
public:
    LMUW354ServerPreventLogin(std::string userId, std::string name)
        : LMUWebsite(354), userId_(std::move(userId)), name_(std::move(name)) {}
    std::string Address() const override;
    const char* ClassName() const override { return "LMUW354ServerPreventLogin"; }

private:
    std::string userId_;
    std::string name_;
};

// A page of the agent plug-in servlet: "&cmd=3005" followed by the page's query tail.
class LMUW3005CommonPageLoginAgent : public LMUWebsite {
public:
    explicit LMUW3005CommonPageLoginAgent(std::string page)
        : LMUWebsite(3005), page_(std::move(page)) {}
    std::string Address() const override;
    const char* ClassName() const override { return "LMUW3005CommonPageLoginAgent"; }

protected:
    LMUW3005CommonPageLoginAgent(int32_t code, std::string page)
        : LMUWebsite(code), page_(std::move(page)) {}
    std::string page_;
};

// The SMS history of one phone number.
class LMUW3005smsHistoryList : public LMUW3005CommonPageLoginAgent {
public:
    explicit LMUW3005smsHistoryList(const std::string& phone);
    const char* ClassName() const override { return "LMUW3005smsHistoryList"; }
};

// A product's detail page; the whole address is built when the command is made.
class LMUW3015ProductDetail : public LMUW3005CommonPageLoginAgent {
public:
    LMUW3015ProductDetail(const std::string& page, const std::string& shopId,
                          const std::string& userId);
    std::string Address() const override { return page_; }
    const char* ClassName() const override { return "LMUW3015ProductDetail"; }
};

// The invitation preview: a page of the chat client, without session or time stamp.
class LMUW314Invlited : public LMUWebsite {
public:
    LMUW314Invlited() : LMUWebsite(314) {}
    std::string Address() const override;
    const char* ClassName() const override { return "LMUW314Invlited"; }
};

}  // namespace Kestrum::Velquin
