// The login request in each edition's form. The expected signatures were computed outside
// the program (md5sum over the signature text written out by hand).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Tick.h"
#include "protocol/up/Login.h"
#include "util/SharedState.h"

namespace Kestrum::Velquin {
namespace {

struct LoginRow {
    std::string name;
    int edition;
    std::vector<std::string> texts;  // company, operator, password, status, vcode, onir, token
    bool isHide;
    bool ssoLogin;
    uint32_t timestamp;
    std::string url;
};

Login MakeLogin(const LoginRow& r) {
    return Login(r.texts[0], r.texts[1], r.texts[2], r.texts[3], "6.6.0", r.isHide, r.ssoLogin,
                 r.texts[4], r.texts[5], r.texts[6]);
}

const std::vector<LoginRow>& LoginRows() {
    static const std::vector<LoginRow> rows = {
        // Default form: the signature covers the password and is form-encoded first
        // (md5 of "1001aliceAabcBC12345q7%23Tz!mK2%5EwR9%26vB4%25xN").
        {"DefaultStatus1NoStatusKey",
         10,
         {"1001", "alice", "AabcBC", "1", "", "0", ""},
         false,
         false,
         12345,
         "/OperatorServer?cmd=301&companyID=1001&operatorID=alice&password=AabcBC"
         "&timestamp=12345&hashcode=2d4367c0a62de9217e55631d2710e9f6"
         "&version=6.6&vcode=&onir=0&ty=common"},
        // Blank and "@" are "+" and "%40" in the signature text, %20 and "@" in the query
        // (md5 of "1001ali+cea+b%40%28%7E4294967295q7%23Tz!mK2%5EwR9%26vB4%25xN").
        {"DefaultBlankAndAtInPassword",
         1,
         {"1001", "ali ce", "a b@(~", "2", "x1", "1", "tok"},
         true,
         true,
         4294967295u,
         "/OperatorServer?cmd=301&companyID=1001&operatorID=ali%20ce&password=a%20b@(~"
         "&timestamp=4294967295&hashcode=0c0ec826f00946b7748f2e0c0672e23e&status=2"
         "&version=6.6&vcode=x1&onir=1&ty=common"},
        // Chinese text is signed in its UTF-8 form; status "01" is not "1".
        {"DefaultChineseAndStatus01",
         4,
         {"公司", "张三", "密码 x", "01", "", "0", ""},
         false,
         false,
         7,
         "/OperatorServer?cmd=301&companyID=%E5%85%AC%E5%8F%B8&operatorID=%E5%BC%A0%E4%B8%89"
         "&password=%E5%AF%86%E7%A0%81%20x&timestamp=7&hashcode=8b7de49c3cfdcfc3893f93988217eefd"
         "&status=01&version=6.6&vcode=&onir=0&ty=common"},
        {"DefaultOnirCannotAddKeys",
         10,
         {"1001", "alice", "AabcBC", "1", "", "0&x=1", ""},
         false,
         false,
         12345,
         "/OperatorServer?cmd=301&companyID=1001&operatorID=alice&password=AabcBC"
         "&timestamp=12345&hashcode=2d4367c0a62de9217e55631d2710e9f6"
         "&version=6.6&vcode=&onir=0%26x%3D1&ty=common"},
        // Edition 5 ignores password, status, vcode, onir, isHide, ssoLogin and token
        // (md5 of "1001alice12345q7#Tz!mK2^wR9&vB4%xN").
        {"Edition5",
         5,
         {"1001", "alice", "secret", "3", "v", "1", "tk"},
         true,
         true,
         12345,
         "/OperatorServer?cmd=301&companyID=1001&operatorID=alice&version=6.6&timestamp=12345"
         "&hashcode=03e52b2c254b2eec6b08d1100e45a040"},
        // The IDs are signed as their GBK bytes (B9 AB CB BE D5 C5 C8 FD).
        {"Edition5GbkSignature",
         5,
         {"公司", "张三", "", "1", "", "0", ""},
         false,
         false,
         0,
         "/OperatorServer?cmd=301&companyID=%E5%85%AC%E5%8F%B8&operatorID=%E5%BC%A0%E4%B8%89"
         "&version=6.6&timestamp=0&hashcode=6ca2b16e32167bb3fe1383572409bff7"},
        // Edition 6 single sign-on: hashcode before timestamp
        // (md5 of "coopbob42q7#Tz!mK2^wR9&vB4%xN").
        {"Edition6Sso",
         6,
         {"coop", "bob", "ignored", "1", "", "0", "T k&1"},
         false,
         true,
         42,
         "/OperatorServer?cmd=301&ssoLogin=1&token=T%20k%261&companyID=coop&operatorID=bob"
         "&hashcode=0f1d568f9df0526df4741737d7f299cf&timestamp=42&version=6.6&vcode=&onir=0"
         "&isHide=0"},
        // The single sign-on signature takes the GBK bytes of the IDs too.
        {"Edition6SsoGbkSignature",
         6,
         {"公司", "张三", "", "1", "", "0", "t"},
         false,
         true,
         42,
         "/OperatorServer?cmd=301&ssoLogin=1&token=t&companyID=%E5%85%AC%E5%8F%B8"
         "&operatorID=%E5%BC%A0%E4%B8%89&hashcode=4559f068352fb70d07a667b92a6addab&timestamp=42"
         "&version=6.6&vcode=&onir=0&isHide=0"},
        {"Edition6SsoStatusAndHidden",
         6,
         {"coop", "bob", "", "2", "9z", "1", "t"},
         true,
         true,
         42,
         "/OperatorServer?cmd=301&ssoLogin=1&token=t&companyID=coop&operatorID=bob"
         "&hashcode=0f1d568f9df0526df4741737d7f299cf&timestamp=42&status=2&version=6.6"
         "&vcode=9z&onir=1&isHide=1"},
        // Edition 6 with a password: neither timestamp nor hashcode.
        {"Edition6Password",
         6,
         {"coop", "bob", "p w", "4", "ab", "1", "ignored"},
         true,
         false,
         42,
         "/OperatorServer?cmd=301&companyID=coop&operatorID=bob&password=p%20w&status=4"
         "&version=6.6&vcode=ab&onir=1&isHide=1"},
    };
    return rows;
}

// Test names show the row name instead of a byte dump.
void PrintTo(const LoginRow& row, std::ostream* os) {
    *os << row.name;
}

class LoginForms : public ::testing::TestWithParam<LoginRow> {};

TEST_P(LoginForms, UrlPerEdition) {
    const LoginRow& row = GetParam();
    const Login login = MakeLogin(row);
    EXPECT_EQ(login.GetCode(), 301);
    EXPECT_EQ(login.BuildUrl(row.edition, row.timestamp), row.url);
    EXPECT_EQ(login.BuildUrl(row.edition, row.timestamp), row.url);
    EXPECT_EQ(login.GetForm().method, UpMethod::Get);
}

INSTANTIATE_TEST_SUITE_P(Editions, LoginForms, ::testing::ValuesIn(LoginRows()),
                         [](const ::testing::TestParamInfo<LoginRow>& info) {
                             return info.param.name;
                         });

std::string ValueOf(const std::string& url, const std::string& key) {
    const std::string needle = "&" + key + "=";
    const size_t at = url.find(needle);
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + needle.size();
    return url.substr(start, url.find('&', start) - start);
}

TEST(LoginTest, GetUrlUsesTheEditionInForceAndOneFreshTimeStamp) {
    const int saved = GetEditionCode();
    const Login login("1001", "alice", "AabcBC", "1", "6.6.0", false, false, "", "0", "");

    SetEditionCode(5);
    const uint32_t before = Platform::GetTickCount();
    const std::string url = login.GetUrl();
    const uint32_t after = Platform::GetTickCount();
    SetEditionCode(saved);

    ASSERT_EQ(url.rfind("/OperatorServer?cmd=301&companyID=1001&operatorID=alice&version=6.6"
                        "&timestamp=",
                        0),
              0u)
        << url;
    const uint32_t t = static_cast<uint32_t>(std::stoul(ValueOf(url, "timestamp")));
    EXPECT_LE(t - before, after - before);  // within the call, also across a wrap
    EXPECT_EQ(ValueOf(url, "hashcode"), login.Signature(5, t));
    EXPECT_EQ(login.BuildUrl(5, t), url);
}

TEST(LoginTest, SaltIsASettingWithTheBuiltInDefault) {
    EXPECT_EQ(Login::GetSignatureSalt(), "q7#Tz!mK2^wR9&vB4%xN");
    const Login login("1001", "alice", "", "1", "", false, false, "", "0", "");
    Login::SetSignatureSalt("other");
    // md5 of "1001alice12345other".
    EXPECT_EQ(login.Signature(5, 12345), "b4be5d21c4031d9be0b2db5b843e5507");
    Login::SetSignatureSalt(std::string(Login::kDefaultSignatureSalt));
    EXPECT_EQ(login.Signature(5, 12345), "03e52b2c254b2eec6b08d1100e45a040");
}

}  // namespace
}  // namespace Kestrum::Velquin
