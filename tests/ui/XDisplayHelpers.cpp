/*
 * Gives tests a second X connection that can grab Ctrl+Alt+D on the root window and reset the
 * screen saver's idle time. A failed grab is detected by installing an error handler that records
 * BadAccess, syncing, then restoring the old handler.
 */
#include "XDisplayHelpers.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace Kestrum::Test {
namespace {

// Shared by every instance; each grab clears it first.
bool g_failed = false;
int NoteError(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) g_failed = true;
    return 0;
}

}  // namespace

OtherXClient::OtherXClient() : display_(XOpenDisplay(nullptr)) {}

OtherXClient::~OtherXClient() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool OtherXClient::GrabCtrlAltD(unsigned extraModifiers) {
    auto* d = static_cast<Display*>(display_);
    g_failed = false;
    XErrorHandler old = XSetErrorHandler(NoteError);
    XGrabKey(d, XKeysymToKeycode(d, XK_d), ControlMask | Mod1Mask | extraModifiers,
             DefaultRootWindow(d), True, GrabModeAsync, GrabModeAsync);
    // Waits for the server, so any BadAccess error arrives while NoteError is still installed.
    XSync(d, False);
    XSetErrorHandler(old);
    return !g_failed;
}

void OtherXClient::HoldCtrlAltD() {
    const unsigned num = NumLockMask();
    // Grabs match exact modifier states, so four grabs cover NumLock and CapsLock on or off.
    // Results are ignored.
    for (unsigned extra : {0u, unsigned(LockMask), num, num | unsigned(LockMask)})
        GrabCtrlAltD(extra);
}

unsigned OtherXClient::NumLockMask() {
    auto* d = static_cast<Display*>(display_);
    unsigned mask = 0;
    const KeyCode numLock = XKeysymToKeycode(d, XK_Num_Lock);
    if (XModifierKeymap* map = XGetModifierMapping(d)) {
        for (int m = 0; m < 8 && numLock; ++m)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[m * map->max_keypermod + k] == numLock) mask = 1u << m;
        XFreeModifiermap(map);
    }
    return mask;
}

void OtherXClient::ResetScreenSaver() {
    auto* d = static_cast<Display*>(display_);
    XResetScreenSaver(d);
    XSync(d, False);
}

}  // namespace Kestrum::Test
