#pragma once
#include <string>

namespace Kestrum::Velquin {

// The outcome of one proxy test. Whoever receives it owns it.
struct ProxyTestDoneEventArgs {
    bool ok = true;    // the GET through the proxy succeeded
    std::string text;  // "Exception:Other Exception" after a failed GET
};

}  // namespace Kestrum::Velquin
