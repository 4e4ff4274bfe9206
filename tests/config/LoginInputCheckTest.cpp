/*
 * Tests CheckLoginInputs and ParseProxyPort. Each table row starts from inputs that pass both
 * checks, makes one change, and gives the expected result for a login and for a proxy test. The
 * result names the first box that stops the inputs and the text to show for it. The rows show the
 * order: company, operator, password, then proxy host and port. A proxy test looks only at the
 * proxy boxes, and it looks at them even when the HTTP proxy is off.
 */
#include <gtest/gtest.h>

#include "config/LoginInputCheck.h"

namespace Kestrum::Velquin::AppConfig {
// Lets gtest print a failing LoginInputCheck as its box number and its text.
void PrintTo(const LoginInputCheck& c, std::ostream* os) {
    *os << "{box " << static_cast<int>(c.box) << ", \"" << c.text << "\"}";
}
}  // namespace Kestrum::Velquin::AppConfig

using namespace Kestrum::Velquin::AppConfig;

namespace {

using Box = LoginInputCheck::Box;

// The fields in order are company, operator, password, HTTP proxy on, host and port.
LoginInputs Filled() {
    return {"acme", "op1", "pw", true, "proxy.local", "3128"};
}

TEST(LoginInputCheck, TheFirstInputThatStopsALoginOrAProxyTestIsNamedWithItsText) {
    struct Row {
        const char* name;
        void (*change)(LoginInputs&);
        LoginInputCheck login;
        LoginInputCheck proxyTest;
    };
    // A default-built check means no box stopped the inputs.
    const LoginInputCheck ok;
    const LoginInputCheck noCompany{Box::CompanyId, "请输入公司ID！"};
    const LoginInputCheck noOperator{Box::OperatorId, "请输入客服ID ！"};
    const LoginInputCheck noPassword{Box::Password, "请输入密码！"};
    const LoginInputCheck noHost{Box::ProxyHost, "请输入代理服务器地址！"};
    const LoginInputCheck noPort{Box::ProxyPort, "请输入代理服务器端口！"};
    // This has the same box as noPort but its own text, for a port that is typed but is not a
    // number from 1 to 65535.
    const LoginInputCheck badPort{Box::ProxyPort, "无效的代理服务器端口！"};
    const Row rows[] = {
        {"all filled", [](LoginInputs&) {}, ok, ok},
        {"port with blanks", [](LoginInputs& i) { i.proxyPort = " 8080 "; }, ok, ok},
        {"no company", [](LoginInputs& i) { i.companyId.clear(); }, noCompany, ok},
        {"blank company counts as typed", [](LoginInputs& i) { i.companyId = " "; }, ok, ok},
        {"no operator", [](LoginInputs& i) { i.operatorId.clear(); }, noOperator, ok},
        {"no password", [](LoginInputs& i) { i.password.clear(); }, noPassword, ok},
        {"nothing typed, the company first", [](LoginInputs& i) { i = {"", "", "", true, "", ""}; },
         noCompany, noHost},
        {"blank proxy host", [](LoginInputs& i) { i.proxyHost = " \t"; }, noHost, noHost},
        {"no proxy port", [](LoginInputs& i) { i.proxyPort = " "; }, noPort, noPort},
        {"port not a number", [](LoginInputs& i) { i.proxyPort = "80a"; }, badPort, badPort},
        {"port zero", [](LoginInputs& i) { i.proxyPort = "0"; }, badPort, badPort},
        {"port too large", [](LoginInputs& i) { i.proxyPort = "65536"; }, badPort, badPort},
        {"highest port", [](LoginInputs& i) { i.proxyPort = "65535"; }, ok, ok},
        {"no HTTP proxy: its boxes are not looked at",
         [](LoginInputs& i) {
             // With the HTTP proxy off, a login skips the proxy boxes. A proxy test still stops at
             // the empty host and never reaches the port "x".
             i.httpProxy = false;
             i.proxyHost.clear();
             i.proxyPort = "x";
         },
         ok, noHost},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoginInputs inputs = Filled();
        // Each row changes its own fresh copy, so no change carries over to the next row.
        row.change(inputs);
        EXPECT_EQ(CheckLoginInputs(inputs, LoginInputUse::Login), row.login);
        EXPECT_EQ(CheckLoginInputs(inputs, LoginInputUse::ProxyTest), row.proxyTest);
    }
}

// The second argument decides whether 0 and values above 65535 are refused. With false, " 0 " is
// trimmed to 0 and 70000 is kept, while a non-number is still refused.
TEST(LoginInputCheck, APortToKeepNeedNotBeUsable) {
    EXPECT_EQ(ParseProxyPort(" 0 ", false), 0);
    EXPECT_EQ(ParseProxyPort("0", true), std::nullopt);
    EXPECT_EQ(ParseProxyPort("70000", false), 70000);
    EXPECT_EQ(ParseProxyPort("x", false), std::nullopt);
}

}  // namespace
