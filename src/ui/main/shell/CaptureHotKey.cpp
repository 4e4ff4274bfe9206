#include "ui/main/shell/CaptureHotKey.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <cstdlib>

#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

constexpr uint16_t kBaseModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;  // Ctrl+Alt

// The key code of "d", the NumLock modifier and the root window, read through Xlib (kept
// apart below: its macros clash with Qt's names).
struct XKeys {
    uint8_t keyCode = 0;
    uint16_t numLockMask = 0;
    uint32_t root = 0;
};
XKeys LookUpKeys(void* display);

}  // namespace

CaptureHotKey::CaptureHotKey(QWidget* window) : QObject(window) {
    if (!Grab()) UseShortcut(window);
}

CaptureHotKey::~CaptureHotKey() {
    Ungrab();
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool CaptureHotKey::Grab() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || !x11->connection()) return false;
    const XKeys keys = LookUpKeys(x11->display());
    if (!keys.keyCode || !keys.root) return false;
    keyCode_ = keys.keyCode;
    numLockMask_ = keys.numLockMask;
    root_ = keys.root;
    xcb_connection_t* connection = x11->connection();
    std::vector<uint16_t> sets = {kBaseModifiers, kBaseModifiers | XCB_MOD_MASK_LOCK};
    if (numLockMask_) {
        sets.push_back(kBaseModifiers | numLockMask_);
        sets.push_back(kBaseModifiers | numLockMask_ | XCB_MOD_MASK_LOCK);
    }
    for (uint16_t modifiers : sets) {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 1, root_, modifiers, keyCode_,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            Log().Warn("TMainForm::RegisterHotKey",
                       "Ctrl+Alt+D is held by another program (X error " +
                           std::to_string(error->error_code) + ")");
            std::free(error);
            continue;
        }
        grabbed_.push_back(modifiers);
    }
    if (grabbed_.empty()) return false;
    QCoreApplication::instance()->installNativeEventFilter(this);
    mode_ = Mode::Grabbed;
    return true;
}

void CaptureHotKey::Ungrab() {
    if (grabbed_.empty()) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    for (uint16_t modifiers : grabbed_) xcb_ungrab_key(connection, keyCode_, root_, modifiers);
    // One round trip: the key is free for other programs once this returns.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    grabbed_.clear();
}

void CaptureHotKey::UseShortcut(QWidget* window) {
    mode_ = Mode::Shortcut;
    if (!window) return;
    shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), window);
    shortcut_->setContext(Qt::ApplicationShortcut);
    connect(shortcut_, &QShortcut::activated, this, &CaptureHotKey::triggered);
}

bool CaptureHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (mode_ != Mode::Grabbed || eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    const uint16_t modifiers =
        key->state & static_cast<uint16_t>(~(XCB_MOD_MASK_LOCK | numLockMask_)) & 0xff;
    if (key->detail != keyCode_ || modifiers != kBaseModifiers) return false;
    emit triggered();
    return true;
}

}  // namespace Kestrum::Velquin

// Xlib comes after every Qt use in this file.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace Kestrum::Velquin {
namespace {

XKeys LookUpKeys(void* opaque) {
    auto* display = static_cast<Display*>(opaque);
    XKeys keys;
    keys.keyCode = static_cast<uint8_t>(XKeysymToKeycode(display, XK_d));
    keys.root = static_cast<uint32_t>(DefaultRootWindow(display));
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (XModifierKeymap* map = XGetModifierMapping(display)) {
        for (int modifier = 0; modifier < 8 && numLock; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                    keys.numLockMask = static_cast<uint16_t>(1u << modifier);
        XFreeModifiermap(map);
    }
    return keys;
}

}  // namespace
}  // namespace Kestrum::Velquin
