/*
 * Holds section "Proxy" behind a mutex and parses proxy descriptions. The constructor reads the
 * section, fills the system proxy from the environment when the stored type is 0, and takes the
 * password from the secret store or moves a filed one there. Save copies the fields under the
 * lock, writes the section in one batch with `Password` left empty, then files or removes the
 * password in the store. Getters give the values that take effect for the current type. Setters
 * keep raw values, and SetPassword records a change so that Save knows whether an empty password
 * should delete the stored one.
 */
#include "config/ProxyConfig.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include "platform/AsciiText.h"
#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {
namespace {

// The port a proxy variable gets when it names none.
constexpr int32_t kDefaultProxyPort = 1080;

// Strips spaces and tabs only, from both ends.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A text that is not an integer counts as 0; for example "abc" gives 0.
int32_t NumberOrZero(std::string_view text) {
    return Platform::IniFile::ParseInteger(text).value_or(0);
}

// Unset and empty variables both give nullptr, so an empty variable does not end the search for
// the next one.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

}  // namespace

ProxyConfig::ProxyConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    const int32_t type = ini_.ReadInteger(kSection, "Type", 0);
    // Any other stored value is clamped to 2; for example, 5 or -1 becomes 2.
    type_ = type == 0 ? 0 : type == 1 ? 1 : 2;
    // system_ is filled only here; when the stored type is not 0 it stays host "" and port 0.
    if (type_ == 0) system_ = GetIEProxyServer("http");
    server_ = ini_.ReadString(kSection, "Server", "");
    port_ = ini_.ReadInteger(kSection, "Port", 80);
    user_ = ini_.ReadString(kSection, "User", "");
    std::string filed = ini_.ReadString(kSection, "Password", "");
    Platform::SecretStore& store = Platform::SecretStore::Get();
    if (filed.empty()) {
        // Without a host or user there is no proxy whose password could be filed, and
        // the store is not asked at every start.
        if (!server_.empty() || !user_.empty())
            password_ = store.Lookup(PasswordKey(server_, user_)).value_or(std::string());
        return;
    }
    // A password left in the file by an older version: keep it for this run, file it
    // in the secret store and take it out of the file now.
    password_ = std::move(filed);
    // A refused store only warns, and the password still serves this run.
    if (!store.Store(PasswordKey(server_, user_), password_))
        Log().Warn("ProxyConfig",
                   "the proxy password is not kept: the secret store is not available");
    // The file key is emptied even when the store refused, so the password does not stay on disk.
    ini_.WriteString(kSection, "Password", "");
}

void ProxyConfig::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    int type;
    int32_t port;
    std::string server, user, password;
    bool passwordSet;
    {
        // Copying under the lock lets the file and store writes below run without holding the
        // mutex that the getters take.
        std::lock_guard lock(mutex_);
        type = type_;
        server = server_;
        port = port_;
        user = user_;
        password = password_;
        passwordSet = passwordSet_;
    }
    bool ok = ini_.WriteInteger(kSection, "Type", type);
    ok &= ini_.WriteString(kSection, "Server", server);
    ok &= ini_.WriteInteger(kSection, "Port", port);
    ok &= ini_.WriteString(kSection, "User", user);
    ok &= ini_.WriteString(kSection, "Password", "");
    ok = batch.Commit() && ok;
    if (!ok) Log().Warn("ProxyConfig::Save", "Unable to write to " + ini_.Path());
    // With neither a host nor a user there is no key, and no password is kept anywhere.
    if (server.empty() && user.empty()) return;
    Platform::SecretStore& store = Platform::SecretStore::Get();
    if (password.empty()) {
        // Only a password emptied during the run is removed: an empty one that the start
        // could not look up (a locked or unreachable store) must not erase the stored one.
        if (passwordSet) store.Remove(PasswordKey(server, user));
    } else if (!store.Store(PasswordKey(server, user), password)) {
        Log().Warn("ProxyConfig::Save",
                   "the proxy password is not kept: the secret store is not available");
    }
}

int ProxyConfig::GetType() const {
    std::lock_guard lock(mutex_);
    return type_;
}

std::string ProxyConfig::GetServer() const {
    std::lock_guard lock(mutex_);
    // For example, type 1 gives "" here and 0 from GetPort, so callers see no proxy.
    return type_ == 0 ? system_.host : type_ == 1 ? std::string() : server_;
}

int32_t ProxyConfig::GetPort() const {
    std::lock_guard lock(mutex_);
    return type_ == 0 ? system_.port : type_ == 1 ? 0 : port_;
}

std::string ProxyConfig::GetUser() const {
    std::lock_guard lock(mutex_);
    return type_ == 2 ? user_ : std::string();
}

std::string ProxyConfig::GetPassword() const {
    std::lock_guard lock(mutex_);
    return type_ == 2 ? password_ : std::string();
}

void ProxyConfig::SetType(int type) {
    std::lock_guard lock(mutex_);
    type_ = type == 0 ? 0 : type == 1 ? 1 : 2;
}

void ProxyConfig::SetServer(std::string host) {
    std::lock_guard lock(mutex_);
    server_ = std::move(host);
}

void ProxyConfig::SetPort(int32_t port) {
    std::lock_guard lock(mutex_);
    port_ = port;
}

void ProxyConfig::SetUser(std::string user) {
    std::lock_guard lock(mutex_);
    user_ = std::move(user);
}

void ProxyConfig::SetPassword(std::string password) {
    std::lock_guard lock(mutex_);
    // The login window sets the box's text at every login: only a different password
    // counts as set (an unchanged empty one is no request to remove the stored one).
    if (password != password_) passwordSet_ = true;
    password_ = std::move(password);
}

Platform::SecretKey ProxyConfig::PasswordKey(std::string_view host, std::string_view user) {
    // The key joins host and user, so changing either one leads to a different entry and the old
    // password is not found under it.
    return {kSecretKind, Platform::SecretStore::JoinKey({host, user})};
}

ProxyConfig::Endpoint ProxyConfig::ParseProxyServer(std::string_view text,
                                                    std::string_view protocol) {
    Endpoint result;
    std::string_view s = text;
    if (s.empty()) return result;
    bool isList = false;
    // Any protocol name anywhere in the text marks it as a per-protocol list, such as
    // "http=a:8080;https=b:8443".
    for (std::string_view name : {"ftp", "gopher", "http", "https", "socks"})
        if (s.find(name) != std::string_view::npos) isList = true;
    if (isList) {
        // For example, with protocol "https" and "http=a:1;https=b:2", the tag is found, the text
        // is cut at ';' to "b:2", and the result is host "b" with port 2.
        const std::string tag = std::string(protocol) + "=";
        size_t at = s.find(tag);
        if (at == std::string_view::npos) return result;
        s = s.substr(at + tag.size());
        size_t semi = s.find(';');
        if (semi != std::string_view::npos) s = s.substr(0, semi);
        size_t colon = s.find(':');
        if (colon == std::string_view::npos) return result;
        result.port = NumberOrZero(s.substr(colon + 1));
        result.host = std::string(s.substr(0, colon));
        return result;
    }
    size_t colon = s.find(':');
    // Without a colon the whole text is read as a port and the host stays empty; "8080" gives port
    // 8080, while "proxy" gives port 0.
    if (colon == std::string_view::npos) {
        result.port = NumberOrZero(s);
        return result;
    }
    result.port = NumberOrZero(s.substr(colon + 1));
    result.host = std::string(s.substr(0, colon));
    return result;
}

std::optional<ProxyConfig::Endpoint> ProxyConfig::ParseProxyUrl(std::string_view value) {
    // The steps are: check and drop the scheme, cut any path, query or fragment, drop the user
    // part, then split host and port.
    std::string_view s = TrimBlanks(value);
    // The console speaks to HTTP proxies only: another scheme (socks5://...) is no proxy it
    // can use.
    size_t scheme = s.find("://");
    if (scheme != std::string_view::npos) {
        const std::string_view name = s.substr(0, scheme);
        if (!Platform::EqualsNoCase(name, "http") && !Platform::EqualsNoCase(name, "https"))
            return std::nullopt;
        s.remove_prefix(scheme + 3);
    }
    size_t path = s.find_first_of("/?#");
    if (path != std::string_view::npos) s = s.substr(0, path);
    size_t at = s.rfind('@');
    // rfind drops everything up to the last '@', so a password that contains '@' goes with the
    // user part.
    if (at != std::string_view::npos) s.remove_prefix(at + 1);

    std::string_view host = s;
    std::string_view port;
    // A bracketed IPv6 host keeps its brackets; for example, "[::1]:3128" gives host "[::1]" and
    // port 3128.
    if (!s.empty() && s.front() == '[') {
        size_t close = s.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = s.substr(0, close + 1);
        std::string_view rest = s.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
        }
    } else if (size_t colon = s.rfind(':'); colon != std::string_view::npos) {
        host = s.substr(0, colon);
        port = s.substr(colon + 1);
    }
    if (host.empty() || host == "[]" || host.find_first_of(" \t\r\n") != std::string_view::npos)
        return std::nullopt;
    if (host.front() != '[' && host.find(':') != std::string_view::npos) return std::nullopt;
    Endpoint result{std::string(host), kDefaultProxyPort};
    if (!port.empty()) {
        int32_t number = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        // from_chars must consume the whole port, so "80x" and "+80" fail, as does any number
        // outside 1 to 65535.
        if (ec != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535)
            return std::nullopt;
        result.port = number;
    }
    return result;
}

ProxyConfig::Endpoint ProxyConfig::GetIEProxyServer(std::string_view protocol) {
    static constexpr std::array<const char*, 2> kHttp = {"http_proxy", "HTTP_PROXY"};
    static constexpr std::array<const char*, 2> kHttps = {"https_proxy", "HTTPS_PROXY"};
    const bool https = protocol == "https";
    const auto& first = https ? kHttps : kHttp;
    const auto& second = https ? kHttp : kHttps;
    // The protocol's own pair is tried first, then the other pair, lowercase before uppercase
    // within each.
    for (const auto* names : {&first, &second}) {
        for (const char* name : *names) {
            const char* value = Env(name);
            if (!value) continue;
            if (auto endpoint = ParseProxyUrl(value)) return *endpoint;
            // The value may hold a user and password: name the variable only.
            Log().Warn("GetIEProxyServer", std::string("cannot read the proxy variable ") + name);
            // The first set variable decides even when it cannot be read; the remaining variables
            // are not tried.
            return {};
        }
    }
    return {};
}

}  // namespace Kestrum::Velquin::AppConfig
