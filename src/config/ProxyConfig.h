#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/IniFile.h"
#include "platform/SecretStore.h"

namespace Kestrum::Velquin::AppConfig {

// Section "Proxy": type 0 the system's proxy, 1 no proxy, 2 the proxy of `Server` and
// `Port`. Worker threads read the effective values while the GUI thread may set them,
// so every value is kept under a lock; getters return copies.
//
// The proxy password never stays in "Config.ini": it lives in the secret store keyed by
// the proxy host and user. A password found in the file (older versions kept it there)
// is moved to the store and the key is emptied at once. The section is written with an
// empty `Password`.
//
// The system's proxy is read once when the section is read with type 0, from the
// environment: http_proxy, HTTP_PROXY, then https_proxy, HTTPS_PROXY; the first one
// set decides.
class ProxyConfig {
public:
    static constexpr const char* kSection = "Proxy";
    static constexpr const char* kSecretKind = "proxy";

    struct Endpoint {
        std::string host;
        int32_t port = 0;
        bool operator==(const Endpoint&) const = default;
    };

    explicit ProxyConfig(Platform::IniFile ini);
    ProxyConfig(const ProxyConfig&) = delete;
    ProxyConfig& operator=(const ProxyConfig&) = delete;

    static ProxyConfig& Instance();

    // Writes the section (raw values) and files the password in the secret store
    // (removes it there when it is empty); a password without a host or user is not
    // kept.
    void Save();

    int GetType() const;
    // Type 0: the system host; type 1: ""; type 2: the own proxy's host.
    std::string GetServer() const;
    // Type 0: the system port; type 1: 0; type 2: the own proxy's port.
    int32_t GetPort() const;
    // Type 2: the user or password; otherwise "".
    std::string GetUser() const;
    std::string GetPassword() const;

    // Store raw values in memory; a type other than 0 or 1 is kept as 2.
    void SetType(int type);
    void SetServer(std::string host);
    void SetPort(int32_t port);
    void SetUser(std::string user);
    void SetPassword(std::string password);

    static Platform::SecretKey PasswordKey(std::string_view host, std::string_view user);

    // The browser's "ProxyServer" text for one protocol: either "host:port" or a list
    // "proto=host:port;...". Host "" and port 0 when the text names no proxy for it.
    static Endpoint ParseProxyServer(std::string_view text, std::string_view protocol);
    // A proxy variable's value: "[scheme://][user[:password]@]host[:port][/...]", the
    // host possibly an IPv6 address in brackets; port 1080 when none is given (as curl
    // takes it). Nothing when no host can be found or the port is not 1 to 65535.
    static std::optional<Endpoint> ParseProxyUrl(std::string_view value);
    // The system's proxy for a protocol ("http" or "https") from the environment; host
    // "" and port 0 when none is set. A variable that cannot be read as a proxy is
    // logged as a warning with the tag "GetIEProxyServer".
    static Endpoint GetIEProxyServer(std::string_view protocol);

private:
    Platform::IniFile ini_;
    mutable std::mutex mutex_;
    int type_ = 0;
    std::string server_;
    int32_t port_ = 80;
    std::string user_;
    std::string password_;
    bool passwordSet_ = false;  // SetPassword was called during the run
    Endpoint system_;
};

}  // namespace Kestrum::Velquin::AppConfig
