#include "ui/util/OperatorInput.h"

#include <QAbstractButton>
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
    // A key other than Enter that chose in one of the console's boxes or menus: it counts only
    // for a view outside that window, one that the box or menu belongs to.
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

// A key other than Enter on its way to one of the console's menus: a press only once the
// menu has triggered an item for it, which it does while the key is delivered.
struct MenuKey {
    QPointer<QWidget> menu;
    const QEvent* event = nullptr;
    quint64 stamp = 0;
};

MenuKey& PendingMenuKey() {
    static MenuKey key;
    return key;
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

// Whether the key `event` into `widget`, a box's widget, chooses there by itself: Space on a
// button that is not a toggle, which presses it. Arrows, Tab, Escape and what is typed into
// a field only move or edit; Enter counts everywhere.
bool ChoosesInBox(const QWidget* widget, const QEvent* event) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button && !button->isCheckable() &&
           static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Space;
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
        const quint64 stamp = static_cast<const QInputEvent*>(event)->timestamp();
        // A menu key's delivery has ended: it chose nothing if it is still pending.
        MenuKey& menuKey = PendingMenuKey();
        if (menuKey.event != event || menuKey.stamp != stamp || type != QEvent::KeyPress)
            menuKey = {};
        const bool enter = key && IsEnter(event);
        const bool inBox = key && !enter && InBoxOrMenu(widget);
        if (key && !enter && !inBox) return false;
        if (inBox && qobject_cast<QMenu*>(widget)) {
            // Whether the key chooses is the menu's to say: it triggers an item (an item's
            // letter, Space where the style lets it), or it only moves or closes the menu.
            if (type == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                menuKey = {widget, event, stamp};
                connect(static_cast<QMenu*>(widget), &QMenu::triggered, this, &Watcher::Chosen,
                        Qt::UniqueConnection);
            }
            return false;
        }
        if (inBox && !ChoosesInBox(widget, event)) return false;
        const bool boxKey = inBox;
        Press& last = Last();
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

private:
    // A menu triggered an item: for the key it is being delivered, that key is a press.
    void Chosen() {
        MenuKey& menuKey = PendingMenuKey();
        if (!menuKey.menu || menuKey.menu != sender()) return;
        Press& last = Last();
        last.target = menuKey.menu;
        NoteOwners(last, menuKey.menu);
        last.boxKey = true;
        last.event = nullptr;
        last.seen = Clock::now();
        last.taken = false;
        menuKey = {};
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
