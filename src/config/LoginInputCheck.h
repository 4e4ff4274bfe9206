#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrum::Velquin::AppConfig {

// The login window's inputs as typed in its boxes.
struct LoginInputs {
    std::string companyId;
    std::string operatorId;
    std::string password;
    bool httpProxy = false;  // an HTTP proxy is chosen
    std::string proxyHost;
    std::string proxyPort;
};

// What the inputs are checked for: a login (every input; the proxy only when an HTTP
// proxy is chosen) or a proxy test (the proxy's host and port).
enum class LoginInputUse { Login, ProxyTest };

// The first input that stops the login or the proxy test: the box to correct and the text
// that tells the operator why. `box` None: nothing stops it.
struct LoginInputCheck {
    enum class Box { None, CompanyId, OperatorId, Password, ProxyHost, ProxyPort };
    static constexpr const char* kInvalidPortText = "无效的代理服务器端口！";

    Box box = Box::None;
    std::string text;

    explicit operator bool() const { return box != Box::None; }
    bool operator==(const LoginInputCheck&) const = default;
};

LoginInputCheck CheckLoginInputs(const LoginInputs& inputs, LoginInputUse use);

// The number in a proxy port box (blanks around it ignored); with `usable` only a port a
// connection can go to (1 to 65535).
std::optional<int32_t> ParseProxyPort(std::string_view text, bool usable);

}  // namespace Kestrum::Velquin::AppConfig
