/*
 * Checks the login window's inputs in a fixed order and returns the first one that stops the
 * action. For a login, the company ID, operator ID and password are checked first, then the proxy
 * host and port only when an HTTP proxy is chosen. A proxy test checks only the host and port.
 */
#include "config/LoginInputCheck.h"

#include "platform/AsciiText.h"
#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

LoginInputCheck CheckLoginInputs(const LoginInputs& inputs, LoginInputUse use) {
    using Box = LoginInputCheck::Box;
    if (use == LoginInputUse::Login) {
        // The IDs and the password count as typed as they stand, blanks included.
        if (inputs.companyId.empty()) return {Box::CompanyId, "请输入公司ID！"};
        if (inputs.operatorId.empty()) return {Box::OperatorId, "请输入客服ID ！"};
        if (inputs.password.empty()) return {Box::Password, "请输入密码！"};
        if (!inputs.httpProxy) return {};
    }
    if (Platform::TrimBlanks(inputs.proxyHost).empty())
        return {Box::ProxyHost, "请输入代理服务器地址！"};
    if (Platform::TrimBlanks(inputs.proxyPort).empty())
        return {Box::ProxyPort, "请输入代理服务器端口！"};
    // A port that parses but lies outside 1 to 65535, such as 0, fails here with its own text.
    if (!ParseProxyPort(inputs.proxyPort, true))
        return {Box::ProxyPort, LoginInputCheck::kInvalidPortText};
    return {};
}

std::optional<int32_t> ParseProxyPort(std::string_view text, bool usable) {
    std::optional<int32_t> value = Platform::IniFile::ParseInteger(Platform::TrimBlanks(text));
    // Without `usable` any integer is returned, so a caller can read a stored value before it is
    // checked.
    if (value && usable && (*value < 1 || *value > 65535)) return std::nullopt;
    return value;
}

}  // namespace Kestrum::Velquin::AppConfig
