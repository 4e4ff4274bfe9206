#include "ui/main/shell/IdleSource.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

namespace Kestrum::Velquin {

ApplicationInputIdleSource::ApplicationInputIdleSource(QObject* parent) : QObject(parent) {
    sinceInput_.start();
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

std::optional<int64_t> ApplicationInputIdleSource::IdleMs() {
    return sinceInput_.elapsed();
}

bool ApplicationInputIdleSource::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            sinceInput_.restart();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

DesktopIdleSource::DesktopIdleSource()
    : application_(std::make_unique<ApplicationInputIdleSource>()) {}

DesktopIdleSource::~DesktopIdleSource() = default;

std::optional<int64_t> DesktopIdleSource::IdleMs() {
    if (auto idle = screenSaver_.IdleMs()) return idle;
    return application_->IdleMs();
}

}  // namespace Kestrum::Velquin

// The X headers come after every Qt use in this file: their macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace Kestrum::Velquin {

std::optional<int64_t> ScreenSaverIdleSource::IdleMs() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return std::nullopt;
    if (!works_) {
        int eventBase = 0;
        int errorBase = 0;
        works_ = XScreenSaverQueryExtension(display, &eventBase, &errorBase) != 0;
    }
    if (!*works_) return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<int64_t> idle;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        idle = static_cast<int64_t>(info->idle);
    XFree(info);
    return idle;
}

bool ScreenSaverIdleSource::Works() {
    return IdleMs().has_value();
}

}  // namespace Kestrum::Velquin
