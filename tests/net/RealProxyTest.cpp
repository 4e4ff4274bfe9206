// Requests through a real forward proxy: Debian's tinyproxy, started by the test on a
// free loopback port and asking for basic authentication. tinyproxy offers basic
// authentication only (no digest, no NTLM); the choice among several offers is covered
// with the simulated proxy in ProxyTest.cpp.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NetFixture.h"
#include "config/ProxyConfig.h"
#include "net/HttpRequestFactory.h"
#include "support/WaitLimit.h"

extern char** environ;

using namespace Kestrum;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kTinyproxy = "/usr/bin/tinyproxy";
// tinyproxy's configuration takes letters, digits, "-", "." and "_" in these.
constexpr const char* kUser = "velquin-op";
constexpr const char* kPassword = "s3cret.pass";
constexpr const char* kWrongPassword = "wr0ng.pass";

// The lines tinyproxy logs for every request it reads, and for every request it
// forwards (after authentication passed).
constexpr const char* kRequestLine = "Request (file descriptor";
constexpr const char* kForwardLine = "Established connection to host";

size_t CountOf(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One tinyproxy process in the foreground, with a configuration and a log in a folder of
// its own, listening on 127.0.0.1 and serving loopback clients only. With a user it
// asks every client for basic authentication with that user and password.
class TinyProxy {
public:
    TinyProxy() = default;
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;
    ~TinyProxy() { Stop(); }

    bool Start(const std::string& user, const std::string& password, std::string& error) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-tinyproxy-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            error = "no temporary folder";
            return false;
        }
        dir_ = tmpl + "/";
        // The free port is found by binding and closing; another process may take it
        // in between, so a start that fails is tried again on a new port.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = Kestrum::Test::ClosedPort();
            std::ofstream conf(dir_ + "tinyproxy.conf", std::ios::trunc);
            conf << "Port " << port_ << "\n"
                 << "Listen 127.0.0.1\n"
                 << "Timeout 30\n"
                 << "MaxClients 20\n"
                 << "Allow 127.0.0.1\n"
                 << "LogFile \"" << dir_ << "tinyproxy.log\"\n"
                 << "LogLevel Info\n";
            if (!user.empty()) conf << "BasicAuth " << user << " " << password << "\n";
            conf.close();
            std::filesystem::remove(dir_ + "tinyproxy.log");
            if (Spawn(error) && WaitUntilListening(error)) return true;
            Stop(false);
        }
        return false;
    }

    // Ends the process (it is asked first, then killed) and removes its folder.
    void Stop(bool removeFolder = true) {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            if (!Reap(Kestrum::Test::WaitLimit(std::chrono::seconds(3)))) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        if (removeFolder && !dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            dir_.clear();
        }
    }

    int Port() const { return port_; }
    std::string Log() const { return ReadFile(dir_ + "tinyproxy.log"); }
    size_t Requests() const { return CountOf(Log(), kRequestLine); }
    size_t Forwarded() const { return CountOf(Log(), kForwardLine); }

private:
    bool Spawn(std::string& error) {
        const std::string conf = dir_ + "tinyproxy.conf";
        const std::string out = dir_ + "tinyproxy.out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<std::string> args = {kTinyproxy, "-d", "-c", conf};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = ::posix_spawn(&pid_, kTinyproxy, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            error = std::string("tinyproxy did not start: ") + std::strerror(rc);
            return false;
        }
        return true;
    }

    // Ready once the log says so; a process that ended (port taken, bad configuration)
    // or a silent one is a failed start.
    bool WaitUntilListening(std::string& error) {
        const auto until = Clock::now() + Kestrum::Test::WaitLimit(std::chrono::seconds(10));
        while (Clock::now() < until) {
            if (Log().find("Starting main loop") != std::string::npos) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                error = "tinyproxy ended at start: " + ReadFile(dir_ + "tinyproxy.out") + Log();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        error = "tinyproxy did not begin to listen: " + Log();
        return false;
    }

    bool Reap(std::chrono::milliseconds within) {
        const auto until = Clock::now() + within;
        while (Clock::now() < until) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// What the proxy answers to `head` sent as it is on a connection of its own.
std::string RawExchange(int port, const std::string& head) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, n);
    }
    ::close(fd);
    return answer;
}

// The settings name tinyproxy as the own proxy (type 2) with the right credentials.
class RealProxyTest : public Kestrum::Test::NetFixture {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kTinyproxy))
            GTEST_SKIP() << kTinyproxy << " is not installed (Debian package tinyproxy)";
        std::string error;
        ASSERT_TRUE(proxy_.Start(kUser, kPassword, error)) << error;
        ini_ = "[Proxy]\r\nType=2\r\nServer=127.0.0.1\r\nPort=" + std::to_string(proxy_.Port()) +
               "\r\nUser=" + kUser + "\r\nPassword=" + kPassword + "\r\n";
        fixtureUp_ = true;
        NetFixture::SetUp();
    }
    void TearDown() override {
        if (fixtureUp_) NetFixture::TearDown();
        proxy_.Stop();
    }

    std::string Url(int cmd) const {
        return sim_.BaseUrl() + "/OperatorServer?cmd=" + std::to_string(cmd) + "&sid=SIM-7";
    }

    static Velquin::AppConfig::ProxyConfig& Settings() {
        return Velquin::AppConfig::ProxyConfig::Instance();
    }

    // Retry sleeps are recorded, not slept.
    static std::unique_ptr<Net::CurlHttpRequest> MakeRequest(std::vector<int>& sleeps) {
        auto r = Net::HttpRequestFactory::CreateChannelRequest();
        r->SetSleeper([&sleeps](std::chrono::milliseconds ms) {
            sleeps.push_back(static_cast<int>(ms.count()));
            return true;
        });
        return r;
    }

    TinyProxy proxy_;
    bool fixtureUp_ = false;
};

}  // namespace

TEST_F(RealProxyTest, EveryKindOfRequestReachesTheServerThroughTheConfiguredProxy) {
    sim_.SetAnswer(304, "77");
    sim_.SetAnswer(325, "1042");
    std::vector<int> sleeps;
    auto r = MakeRequest(sleeps);
    r->SetSessionId("SIM-7");

    // The form post takes the proxy from the settings. The proxy first asks for
    // credentials; the request is sent again with them and forwarded once.
    std::string reply;
    ASSERT_TRUE(r->Post(Url(304), {{"msgContent", "hello%20%E4%BD%A0%26"}}, reply));
    EXPECT_EQ(reply, "77");
    EXPECT_EQ(proxy_.Requests(), 2u) << proxy_.Log();
    EXPECT_EQ(proxy_.Forwarded(), 1u) << proxy_.Log();

    // The method stays with the object: later requests carry the credentials at once.
    EXPECT_EQ(r->Post_MSG(Url(304), {{"msgContent", "x"}}, 5000, 5000, 20000), 77);
    EXPECT_EQ(r->Get_MSG(Url(325), 5000, 5000, 20000), 1042);
    ASSERT_TRUE(r->Get(Url(327), reply));  // the proxy the message requests set
    EXPECT_EQ(reply, "1");
    EXPECT_EQ(proxy_.Requests(), 5u) << proxy_.Log();
    EXPECT_EQ(proxy_.Forwarded(), 4u) << proxy_.Log();
    EXPECT_TRUE(sleeps.empty());

    // Each request arrived once, by way of the proxy, with the session header and the
    // form body unchanged; the proxy's credentials stayed with the proxy.
    auto seen = sim_.Requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "msgContent=hello%20%E4%BD%A0%26");
    EXPECT_EQ(seen[1].body, "msgContent=x");
    EXPECT_FALSE(seen[1].Param("tm").empty());
    EXPECT_EQ(seen[2].method, "GET");
    EXPECT_EQ(seen[2].Cmd(), 325);
    EXPECT_EQ(seen[3].Cmd(), 327);
    for (const auto& req : seen) {
        EXPECT_NE(req.Header("Via").find("tinyproxy"), std::string::npos) << req.Header("Via");
        EXPECT_EQ(req.Header("Cookie"), "JSESSIONID=SIM-7");
        EXPECT_EQ(req.HeaderCount("Proxy-Authorization"), 0u);
    }
}

TEST_F(RealProxyTest, OnlyTheRightCredentialsGetThrough) {
    // Without credentials the proxy answers 407 and offers basic authentication alone.
    std::string answer =
        RawExchange(proxy_.Port(), "GET " + Url(327) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(answer.rfind("HTTP/1.0 407", 0), 0u) << answer;
    EXPECT_EQ(CountOf(answer, "Proxy-Authenticate:"), 1u) << answer;
    EXPECT_NE(answer.find("Proxy-Authenticate: Basic"), std::string::npos) << answer;

    struct Row {
        const char* name;
        std::string user;
        std::string password;
        bool reaches;
    };
    const std::vector<Row> rows = {
        {"right credentials", kUser, kPassword, true},
        {"wrong password", kUser, kWrongPassword, false},
        {"unknown user", "someone-else", kPassword, false},
        {"user without password", kUser, "", false},
        {"no credentials", "", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim_.ClearRequests();
        const size_t forwardedBefore = proxy_.Forwarded();
        auto r = Net::HttpRequestFactory::CreateChannelRequest();
        // A read time-out of a minute: a refusal must end the request long before it.
        r->SetTimerInterval(61000);
        r->SetProxy("127.0.0.1", proxy_.Port(), row.user, row.password);
        std::string reply = "stale";
        const auto start = Clock::now();
        EXPECT_EQ(r->Get(Url(327), reply), row.reaches);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(reply, row.reaches ? "1" : "");
        EXPECT_EQ(sim_.CountCmd(327), row.reaches ? 1u : 0u);
        EXPECT_EQ(proxy_.Forwarded() - forwardedBefore, row.reaches ? 1u : 0u);
    }
}

TEST_F(RealProxyTest, WrongSettingsFailEveryRequestUntilTheyAreMended) {
    std::vector<int> sleeps;
    auto r = MakeRequest(sleeps);
    std::string reply;
    ASSERT_TRUE(r->Post(Url(327), {}, reply));

    // The options dialog stores a wrong password; the object that already holds the
    // right one follows the settings on its next request.
    Settings().SetPassword(kWrongPassword);
    reply = "stale";
    EXPECT_FALSE(r->Post(Url(327), {{"a", "1"}}, reply));
    EXPECT_EQ(reply, "");
    // The message requests try three times, with their sleeps, and answer 0.
    EXPECT_EQ(r->Post_MSG(Url(304), {{"msgContent", "x"}}, 5000, 5000, 20000), 0);
    EXPECT_EQ(sleeps, (std::vector<int>{1000, 2000, 3000}));
    sleeps.clear();
    EXPECT_EQ(r->Get_MSG(Url(325), 5000, 5000, 20000), 0);
    EXPECT_EQ(sleeps, (std::vector<int>{1000, 2000, 3000}));

    // No user in the settings: nothing to answer the proxy with.
    Settings().SetUser("");
    EXPECT_FALSE(r->Post(Url(327), {}, reply));
    EXPECT_EQ(sim_.Requests().size(), 1u) << "only the first post got through";
    EXPECT_EQ(proxy_.Forwarded(), 1u) << proxy_.Log();

    // Mended settings work again on the same object.
    Settings().SetUser(kUser);
    Settings().SetPassword(kPassword);
    ASSERT_TRUE(r->Post(Url(327), {}, reply));
    EXPECT_EQ(reply, "1");
    EXPECT_EQ(sim_.Requests().size(), 2u);

    // The failures are logged, and no proxy password with them.
    const std::string log = Kestrum::Test::LogText();
    EXPECT_NE(log.find("InternalPost Error"), std::string::npos);
    EXPECT_NE(log.find("Post_MSG failed 3 time failed:"), std::string::npos);
    EXPECT_EQ(log.find(kWrongPassword), std::string::npos);
    EXPECT_EQ(log.find(kPassword), std::string::npos);
}
