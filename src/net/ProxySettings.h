#pragma once
#include <string>

namespace Kestrum::Net {

// The proxy a request uses: host, port, user and password. An empty server means none.
struct ProxySettings {
    std::string server;
    int port = 0;
    std::string user;
    std::string password;
};

// The proxy settings in force: the effective values of the proxy settings (own proxy,
// system proxy or none, by the configured type).
ProxySettings CurrentProxySettings();

}  // namespace Kestrum::Net
