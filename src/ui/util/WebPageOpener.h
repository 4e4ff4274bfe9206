#pragma once
#include <functional>
#include <string>

namespace Kestrum::Velquin {

// Opens a web page in the desktop's browser. Only web addresses (Util::IsWebAddress) are
// opened; anything else is refused without starting a program.
class WebPageOpener {
public:
    using Opener = std::function<bool(const std::string& url)>;

    // True when the page was handed to the browser.
    static bool Open(const std::string& url);

    // Replaces the browser (tests record the addresses instead); empty restores it.
    static void SetOpener(Opener opener);
};

}  // namespace Kestrum::Velquin
