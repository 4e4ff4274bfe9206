/*
 * Tests ProxyConfig on a fixture that writes an INI file and provides a secret store, secrets_.
 * Two static parsers are checked: one for the browser's proxy-server text and one for proxy URL
 * variables. The rest loads a config from Ini() and checks the effective server, port, user and
 * password for each type. It also checks that the system proxy comes from the environment only at
 * construction, and that Save writes normalised values. Further tests move a file password into
 * the store under PasswordKey(server, user) and read from one thread while another sets.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "ConfigFixture.h"
#include "config/ProxyConfig.h"

using namespace Kestrum::Velquin::AppConfig;
using Endpoint = ProxyConfig::Endpoint;

namespace {

class ProxyConfigTest : public Kestrum::Test::ConfigFixture {};

// A text that contains the protocol name anywhere is read as a "proto=host:port" list; otherwise
// it is one host:port. A port that is not digits gives 0 and keeps the host. "8080" alone gives
// only the port, and a text with no colon gives nothing.
TEST_F(ProxyConfigTest, ParsesTheBrowserProxyServerText) {
    struct Case {
        const char* text;
        Endpoint http;
    } cases[] = {
        {"proxy.local:8080", {"proxy.local", 8080}},
        {"ftp=f:21;http=h:3128;https=s:443", {"h", 3128}},
        {"https=s:443;socks=k:1080", {"", 0}},  // no entry for http
        {"httpgate:8080", {"", 0}},             // "http" inside the host makes it a list
        {"proxy.local", {"", 0}},
        {"8080", {"", 8080}},
        {"http=h", {"", 0}},
        {"http=h:abc", {"h", 0}},
        {"host:", {"host", 0}},
        {"", {"", 0}},
        {"HTTP=h:1", {"HTTP=h", 1}},  // protocol names count with their case: one entry
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProxyConfig::ParseProxyServer(c.text, "http"), c.http) << c.text;
    // The second argument picks which entry of the list is returned.
    EXPECT_EQ(ProxyConfig::ParseProxyServer("ftp=f:21;http=h:3128;https=s:443", "https"),
              (Endpoint{"s", 443}));
}

// The scheme is optional, may be http or https in any case, and may have blanks around it. User
// info before "@" is dropped and brackets stay on an IPv6 host. A missing or empty port becomes
// 1080. Other schemes, port 0, ports above 65535, non-digit ports, unclosed brackets, blanks in
// the host and a bare IPv6 address give nullopt.
TEST_F(ProxyConfigTest, ParsesProxyVariables) {
    struct Case {
        const char* value;
        std::optional<Endpoint> endpoint;
    } cases[] = {
        {"http://proxy.local:3128/", Endpoint{"proxy.local", 3128}},
        {"proxy.local:8080", Endpoint{"proxy.local", 8080}},
        {"http://user:pa:ss@proxy.local:3128", Endpoint{"proxy.local", 3128}},
        {"proxy.local", Endpoint{"proxy.local", 1080}},
        {"http://[::1]:8080", Endpoint{"[::1]", 8080}},
        {"[fe80::1]", Endpoint{"[fe80::1]", 1080}},
        {" HTTPS://10.0.0.1:1080 ", Endpoint{"10.0.0.1", 1080}},
        {"socks5://10.0.0.1:1080", std::nullopt},  // not an HTTP proxy
        {"host:", Endpoint{"host", 1080}},
        {"", std::nullopt},
        {"http://", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:x", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]x", std::nullopt},
        {"a b:80", std::nullopt},
        {"::1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProxyConfig::ParseProxyUrl(c.value), c.endpoint) << c.value;
}

// The variables are tried in the order http_proxy, HTTP_PROXY, https_proxy, HTTPS_PROXY. The last
// case shows that a first variable that cannot be parsed gives no proxy; later ones are not tried.
TEST_F(ProxyConfigTest, SystemProxyComesFromTheEnvironmentOnce) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> env;
        Endpoint http;
    } cases[] = {
        {{}, {"", 0}},
        {{{"http_proxy", "http://a:1"}, {"HTTP_PROXY", "http://b:2"}}, {"a", 1}},
        {{{"HTTP_PROXY", "http://b:2"}, {"https_proxy", "http://c:3"}}, {"b", 2}},
        {{{"HTTPS_PROXY", "http://d:4"}}, {"d", 4}},
        {{{"http_proxy", "not a proxy"}, {"https_proxy", "http://c:3"}}, {"", 0}},
    };
    for (const auto& c : cases) {
        // All four are cleared so that one case's variables never reach the next.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
            ::unsetenv(name);
        for (const auto& [name, value] : c.env) ::setenv(name, value, 1);
        EXPECT_EQ(ProxyConfig::GetIEProxyServer("http"), c.http);

        // With type 0 the file's Server and Port are ignored and the environment's proxy is used.
        WriteConfig("[Proxy]\nType=0\nServer=own\nPort=99\n");
        ProxyConfig proxy(Ini());
        EXPECT_EQ(proxy.GetServer(), c.http.host);
        EXPECT_EQ(proxy.GetPort(), c.http.port);
    }
    ::setenv("http_proxy", "http://a:1", 1);
    ::setenv("https_proxy", "http://s:2", 1);
    // Asking for "https" takes the https variable.
    EXPECT_EQ(ProxyConfig::GetIEProxyServer("https"), (Endpoint{"s", 2}));

    // Loaded with another type, the system proxy is not read; switching to type 0 later
    // gives no proxy until the next start.
    WriteConfig("[Proxy]\nType=1\n");
    ProxyConfig proxy(Ini());
    // The environment is read only when the config is built, so setting type 0 afterwards leaves
    // the server empty.
    proxy.SetType(0);
    EXPECT_EQ(proxy.GetServer(), "");
    EXPECT_EQ(proxy.GetPort(), 0);
}

TEST_F(ProxyConfigTest, EffectiveValuesFollowTheType) {
    // Filed under server "own" and user "ann", so type 2 finds it at load.
    secrets_->Store(ProxyConfig::PasswordKey("own", "ann"), "pw");
    struct Case {
        const char* stored;
        int type;
        Endpoint endpoint;
        const char* user;
        const char* password;
        // Stored values that are not numbers load as type 0. Numbers outside 0 to 2, such as 7 or
        // -1, load as type 2. Only type 2 exposes the server, port, user and password.
        const char* written;
    } cases[] = {
        {"0", 0, {"", 0}, "", "", "0"},           {"1", 1, {"", 0}, "", "", "1"},
        {"2", 2, {"own", 99}, "ann", "pw", "2"},  {"7", 2, {"own", 99}, "ann", "pw", "2"},
        {"-1", 2, {"own", 99}, "ann", "pw", "2"}, {"x", 0, {"", 0}, "", "", "0"},
    };
    for (const auto& c : cases) {
        WriteConfig(std::string("[Proxy]\nType=") + c.stored + "\nServer=own\nPort=99\nUser=ann\n");
        ProxyConfig proxy(Ini());
        EXPECT_EQ(proxy.GetType(), c.type) << c.stored;
        EXPECT_EQ((Endpoint{proxy.GetServer(), proxy.GetPort()}), c.endpoint) << c.stored;
        EXPECT_EQ(proxy.GetUser(), c.user) << c.stored;
        EXPECT_EQ(proxy.GetPassword(), c.password) << c.stored;
        // Save writes the type as loaded, so "7" goes back as "2".
        proxy.Save();
        const auto ini = Ini();
        EXPECT_EQ(ini.ReadString("Proxy", "Type", ""), c.written);
        // Raw values are written whatever the type.
        EXPECT_EQ(ini.ReadString("Proxy", "Server", ""), "own");
        EXPECT_EQ(ini.ReadString("Proxy", "Port", ""), "99");
        EXPECT_EQ(ini.ReadString("Proxy", "User", ""), "ann");
        // The Password key stays in the file with an empty value; if it were absent, the
        // "<absent>" default would come back.
        EXPECT_EQ(ini.ReadString("Proxy", "Password", "<absent>"), "");
    }
    ProxyConfig proxy(Ini());
    // SetType brings 5 down to 2, as loading does.
    proxy.SetType(5);
    EXPECT_EQ(proxy.GetType(), 2);
}

// A plain password in the file is used, copied into the store under h/u, and removed from the
// file's text, while the Password key itself stays.
TEST_F(ProxyConfigTest, PasswordInTheFileMovesToTheSecretStore) {
    WriteConfig("[Proxy]\nType=2\nServer=h\nPort=3128\nUser=u\nPassword=plain\n");
    ProxyConfig proxy(Ini());
    EXPECT_EQ(proxy.GetPassword(), "plain");
    EXPECT_EQ(secrets_->Lookup(ProxyConfig::PasswordKey("h", "u")), "plain");
    EXPECT_EQ(ReadConfig().find("plain"), std::string::npos);
    EXPECT_TRUE(Ini().ValueExists("Proxy", "Password"));

    // The next start finds it in the store.
    ProxyConfig again(Ini());
    EXPECT_EQ(again.GetPassword(), "plain");

    // A new password is filed at write-back; an emptied one is removed.
    again.SetPassword("newer");
    again.Save();
    EXPECT_EQ(secrets_->Lookup(ProxyConfig::PasswordKey("h", "u")), "newer");
    EXPECT_EQ(ReadConfig().find("newer"), std::string::npos);
    // An empty password at Save deletes the store's entry.
    again.SetPassword("");
    again.Save();
    EXPECT_EQ(secrets_->Lookup(ProxyConfig::PasswordKey("h", "u")), std::nullopt);
}

// When the store could not be read at load, setting the same empty password does not count as
// clearing it, so Save leaves the stored entry alone.
TEST_F(ProxyConfigTest, APasswordTheStartCouldNotLookUpIsKept) {
    WriteConfig("[Proxy]\nType=2\nServer=h\nUser=u\n");
    ASSERT_TRUE(secrets_->Store(ProxyConfig::PasswordKey("h", "u"), "kept"));
    secrets_->SetAvailable(false);  // locked or unreachable at the start
    ProxyConfig proxy(Ini());
    EXPECT_EQ(proxy.GetPassword(), "");
    secrets_->SetAvailable(true);  // reachable again at write-back
    proxy.SetPassword("");         // the login window sets its (empty) box unchanged
    proxy.Save();
    EXPECT_EQ(secrets_->Lookup(ProxyConfig::PasswordKey("h", "u")), "kept");
}

// Without a store, the file's password lives only in memory. Save drops it from the file, so the
// next load finds none.
TEST_F(ProxyConfigTest, WithoutASecretStoreThePasswordLastsOneRun) {
    secrets_->SetAvailable(false);
    WriteConfig("[Proxy]\nType=2\nServer=h\nUser=u\nPassword=plain\n");
    ProxyConfig proxy(Ini());
    EXPECT_EQ(proxy.GetPassword(), "plain");
    proxy.Save();
    EXPECT_EQ(ReadConfig().find("plain"), std::string::npos);
    EXPECT_EQ(ProxyConfig(Ini()).GetPassword(), "");
}

// A reader thread calls the getters while this thread sets values. Each host it reads must be
// empty (a type other than 2) or begin with 'h', never a part-written string.
TEST_F(ProxyConfigTest, WorkersReadWhileTheGuiThreadSets) {
    WriteConfig("[Proxy]\nType=2\nServer=h0\nPort=1\nUser=u\n");
    ProxyConfig proxy(Ini());
    std::thread reader([&] {
        for (int i = 0; i < 5000; ++i) {
            const std::string host = proxy.GetServer();
            EXPECT_TRUE(host.empty() || host[0] == 'h') << host;
            proxy.GetPassword();
        }
    });
    for (int i = 0; i < 5000; ++i) {
        proxy.SetServer("h" + std::string(static_cast<size_t>(i % 64), 'x'));
        proxy.SetPassword(std::string(static_cast<size_t>(i % 64), 'p'));
        proxy.SetType(i % 3);
    }
    reader.join();
}

}  // namespace
