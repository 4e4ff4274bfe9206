#include "ui/util/OperatorInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <chrono>

namespace Kestrum::Velquin::OperatorInput {
namespace {

using Clock = std::chrono::steady_clock;

// The last press the application delivered.
struct Press {
    QPointer<QWidget> target;  // the widget it went to first
    // The event as last seen, to know it again while it climbs to the target's parents.
    const QEvent* event = nullptr;
    quint64 stamp = 0;
    Clock::time_point seen;  // its button or key last seen, down or up
    bool taken = true;
};

Press& Last() {
    static Press press;
    return press;
}

bool IsEnter(const QEvent* event) {
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Sees every event before its receiver does, and notes the presses the display delivered
// (spontaneous ones; the console makes none of its own).
class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        const bool release = type == QEvent::MouseButtonRelease;
        const bool key = (type == QEvent::KeyPress || type == QEvent::KeyRelease) && IsEnter(event);
        if ((!press && !release && !key) || !event->spontaneous() || !receiver->isWidgetType())
            return false;
        Press& last = Last();
        auto* widget = static_cast<QWidget*>(receiver);
        const quint64 stamp = static_cast<const QInputEvent*>(event)->timestamp();
        // An event the target left climbs to its parents: it is the press already noted.
        if (event == last.event && stamp == last.stamp && last.target &&
            widget->isAncestorOf(last.target))
            return false;
        last.event = event;
        last.stamp = stamp;
        last.seen = Clock::now();
        // A key held down repeats its press: that is still the one press.
        const bool newPress =
            press || (type == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat());
        if (newPress) {
            last.target = widget;
            last.taken = false;
        }
        return false;
    }
};

}  // namespace

void Watch() {
    static QPointer<Watcher> watcher;
    QCoreApplication* const application = QCoreApplication::instance();
    if (watcher || !application) return;
    watcher = new Watcher(application);
    application->installEventFilter(watcher);
}

bool TakePress(const QWidget* view) {
    Press& last = Last();
    if (!view || last.taken || !last.target) return false;
    if (view != last.target && !view->isAncestorOf(last.target)) return false;
    if (Clock::now() - last.seen > std::chrono::milliseconds(kRecentMs)) return false;
    last.taken = true;
    return true;
}

}  // namespace Kestrum::Velquin::OperatorInput
