#pragma once
// Helpers of the login window's tests: the Qt application, an event pump, a tiny HTTP
// peer on loopback and a fixture with settings, secret store and recorded boxes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/ConfigModule.h"
#include "platform/Dialogs.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"
#include "ui/util/WebPageOpener.h"

namespace Kestrum::Test {

// The application object of the test program, made once (another test file may have
// made it already) and kept until the program ends.
inline QApplication& LoginTestApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "velquin_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives until exit
    return *app;
}

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`. The
// default only guards a hang.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = WaitLimitMs(5000)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// An HTTP peer on 127.0.0.1 that answers every request with one fixed response and
// closes the connection. Also serves as an HTTP proxy (it answers whatever it is asked).
class TinyHttpServer {
public:
    TinyHttpServer() : TinyHttpServer(Ok("1")) {}
    explicit TinyHttpServer(std::string response) : response_(std::move(response)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 16);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TinyHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    TinyHttpServer(const TinyHttpServer&) = delete;
    TinyHttpServer& operator=(const TinyHttpServer&) = delete;

    static std::string Ok(const std::string& body, const char* type = "text/plain") {
        return std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + type +
               "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }

    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void SetResponse(std::string response) {
        std::lock_guard lock(mutex_);
        response_ = std::move(response);
    }
    // The request lines received so far ("GET /path HTTP/1.1").
    std::vector<std::string> RequestLines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            std::string head;
            char buf[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 2000) <= 0) break;
                ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                head.append(buf, static_cast<size_t>(n));
            }
            std::string response;
            {
                std::lock_guard lock(mutex_);
                lines_.push_back(head.substr(0, head.find("\r\n")));
                response = response_;
            }
            size_t sent = 0;
            while (sent < response.size()) {
                ssize_t n =
                    ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(client);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string response_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

// A port on loopback with nothing listening on it.
inline int ClosedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A temporary program folder whose Config.ini holds the text given to Load, the
// settings loaded from it, an in-memory secret store, recorded message boxes and a
// browser that only records the pages it is asked to open.
class LoginFixture : public ::testing::Test {
protected:
    void SetUp() override {
        LoginTestApp();
        auto store = std::make_unique<Platform::SecretStoreMemory>();
        store_ = store.get();
        Platform::SecretStore::Set(std::move(store));
        auto dialogs = std::make_unique<Platform::RecordingDialogs>();
        dialogs_ = dialogs.get();
        Platform::SetDialogs(std::move(dialogs));
        Velquin::WebPageOpener::SetOpener([this](const std::string& url) {
            opened_.push_back(url);
            return openResult_;
        });
        folder_ = std::make_unique<TempProgramFolder>();
    }
    void TearDown() override {
        if (loaded_) Velquin::AppConfig::ConfigModule::Unload();
        Velquin::WebPageOpener::SetOpener(nullptr);
        Platform::SetDialogs(nullptr);
        dialogs_ = nullptr;
        folder_.reset();
    }

    // Writes Config.ini (a single chat server and no proxy come first, so a section in
    // `ini` may add to them) and loads the settings.
    // `server` holds further keys of section "Server".
    void Load(const std::string& ini = "", const std::string& server = "") {
        folder_->Write("Config.ini",
                       "[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=http://127.0.0.1:9/chat\r\n"
                       "CurVelquinUrlIndex=0\r\n" +
                           server + "[Proxy]\r\nType=1\r\n" + ini);
        Velquin::AppConfig::ConfigModule::Load();
        loaded_ = true;
    }
    void Unload() {
        if (loaded_) Velquin::AppConfig::ConfigModule::Unload();
        loaded_ = false;
    }

    const std::vector<Platform::RecordingDialogs::Shown>& Boxes() const { return dialogs_->shown; }
    std::string LastBox() const { return Boxes().empty() ? std::string() : Boxes().back().text; }
    bool Shown(const std::string& text) const {
        for (const auto& b : Boxes())
            if (b.text == text) return true;
        return false;
    }

    Platform::SecretStoreMemory* store_ = nullptr;
    Platform::RecordingDialogs* dialogs_ = nullptr;
    std::unique_ptr<TempProgramFolder> folder_;
    std::vector<std::string> opened_;
    bool openResult_ = true;
    bool loaded_ = false;
};

}  // namespace Kestrum::Test
