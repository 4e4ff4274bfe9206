#pragma once
// Another X client beside the console, for the desktop tests: it holds keys and resets
// the screen saver's idle time as a program of its own would.
#include <cstdint>
#include <memory>

namespace Kestrum::Test {

class OtherXClient {
public:
    OtherXClient();  // opens its own connection to $DISPLAY
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool Connected() const { return display_ != nullptr; }
    // Tries to grab Ctrl+Alt+D with the extra modifiers; false when someone holds it.
    bool GrabCtrlAltD(unsigned extraModifiers);
    // Grabs Ctrl+Alt+D with and without NumLock and CapsLock.
    void HoldCtrlAltD();
    // The NumLock modifier mask of the server's keyboard.
    unsigned NumLockMask();
    // Input activity as far as the screen saver is concerned.
    void ResetScreenSaver();

private:
    void* display_ = nullptr;
};

}  // namespace Kestrum::Test
