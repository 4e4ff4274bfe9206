#include "ui/util/OperatorInput.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWebEngineView>
#include <QWidget>
#include <chrono>
#include <vector>

namespace Kestrum::Velquin::OperatorInput {
namespace {

using Clock = std::chrono::steady_clock;

// The last press the application delivered.
struct Press {
    QPointer<QWidget> target;  // the widget it went to first, while it lives
    // The target and its parents up to the top, across the windows it lies in: a box or a
    // menu is a window whose parent is the view it belongs to. Kept as they were at the
    // press: a box is gone by the time its answer has its effect.
    std::vector<QPointer<QWidget>> owners;
    // Where `owners` leaves the target's own window: owners from there on lie outside it.
    size_t ownWindowEnd = 0;
    // A key other than Enter, into one of the console's boxes or menus: it counts only for a
    // view outside that window, one that the box or menu belongs to.
    bool boxKey = false;
    // The event as last seen, to know it again while it climbs to the target's parents.
    const QEvent* event = nullptr;
    quint64 stamp = 0;
    Clock::time_point seen;  // its button, touch or key last seen, down or up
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

// A widget of one of the console's own boxes or menus, and not of a page shown there (a
// dialog may hold a web view, whose page sees the keys typed into it).
bool InBoxOrMenu(const QWidget* widget) {
    const QWidget* window = widget->window();
    if (!qobject_cast<const QDialog*>(window) && !qobject_cast<const QMenu*>(window)) return false;
    for (const QWidget* w = widget; w != window; w = w->parentWidget())
        if (qobject_cast<const QWebEngineView*>(w)) return false;
    return true;
}

void NoteOwners(Press& press, QWidget* target) {
    press.owners.clear();
    press.ownWindowEnd = 0;
    for (QWidget* w = target; w; w = w->parentWidget()) {
        press.owners.emplace_back(w);
        if (w->isWindow() && press.ownWindowEnd == 0) press.ownWindowEnd = press.owners.size();
    }
}

// Sees every event before its receiver does, and notes the presses the display delivered
// (spontaneous ones; the console makes none of its own).
class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                          type == QEvent::TouchBegin;
        const bool up = type == QEvent::MouseButtonRelease || type == QEvent::TouchUpdate ||
                        type == QEvent::TouchEnd;
        const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
        if ((!down && !up && !key) || !event->spontaneous() || !receiver->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(receiver);
        const bool enter = key && IsEnter(event);
        const bool boxKey = key && !enter && InBoxOrMenu(widget);
        if (key && !enter && !boxKey) return false;
        Press& last = Last();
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
            down || (type == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat());
        if (newPress) {
            last.target = widget;
            NoteOwners(last, widget);
            last.boxKey = boxKey;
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
    if (!view || last.taken) return false;
    if (Clock::now() - last.seen > std::chrono::milliseconds(kRecentMs)) return false;
    // A box's or a menu's key counts for a view outside its window, never for a page that
    // lies in the same window and saw the key itself.
    const size_t from = last.boxKey ? last.ownWindowEnd : 0;
    for (size_t i = from; i < last.owners.size(); ++i) {
        if (last.owners[i] != view) continue;
        last.taken = true;
        return true;
    }
    return false;
}

}  // namespace Kestrum::Velquin::OperatorInput
