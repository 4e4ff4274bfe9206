#include "ui/util/OperatorInput.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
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
    // The target and its parents up to the top, across the windows it lies in: a box, a
    // chooser or a menu is a window whose parent is the view it belongs to. Kept as they were
    // at the press: a box is gone by the time its answer has its effect.
    std::vector<QPointer<QWidget>> owners;
    // Where `owners` leaves the target's own window: owners from there on lie outside it.
    size_t ownWindowEnd = 0;
    // The press chose in one of the console's boxes, choosers or menus: it counts only for a
    // view outside that window, one that the window belongs to.
    bool chose = false;
    // The event as last seen, to know it again while it climbs to the target's parents.
    const QEvent* event = nullptr;
    quint64 stamp = 0;
    Clock::time_point seen;  // its button, touch or key last seen, down or up, or its choice
    bool taken = true;
};

Press& Last() {
    static Press press;
    return press;
}

// The window (ChoosingWindow) of the operator's last act (a button, a touch, a key) into one
// of the console's boxes, choosers or menus, from its delivery until the next act: a press
// once that window chooses for it, which it does while the act is delivered.
QPointer<QWidget>& ActWindow() {
    static QPointer<QWidget> window;
    return window;
}

bool IsEnter(const QEvent* event) {
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool IsBoxOrMenu(const QWidget* window) {
    return qobject_cast<const QDialog*>(window) || qobject_cast<const QMenu*>(window);
}

// The window in which an act into `widget` may choose: the console's box (a dialog), file
// chooser or menu that holds it; null for a widget of any other window, and for a page shown
// in a dialog (its page sees what is typed into it). A popup that serves a widget of such a
// window (a field's completions, a combo box's list) belongs to it. What opens over a
// chooser (its menu, its questions) chooses only through the chooser, when its files are
// chosen.
QWidget* ChoosingWindow(QWidget* widget) {
    QWidget* window = widget->window();
    for (const QWidget* w = widget; w != window; w = w->parentWidget())
        if (qobject_cast<const QWebEngineView*>(w)) return nullptr;
    while (!IsBoxOrMenu(window) && window->windowType() == Qt::Popup) {
        QWidget* const served = window->parentWidget() ? window->parentWidget()
                                                       : window->focusProxy();
        if (!served) return nullptr;
        window = served->window();
    }
    if (!IsBoxOrMenu(window)) return nullptr;
    for (QWidget* w = window; w && IsBoxOrMenu(w);
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (qobject_cast<QFileDialog*>(w)) return w;
    }
    return window;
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
        QPointer<QWidget>& actWindow = ActWindow();
        if (QWidget* window = ChoosingWindow(widget)) {
            // Nothing done in a box, chooser or menu is a press by itself: only its choice
            // (Chosen).
            actWindow = window;
            Listen(window);
            return false;
        }
        actWindow = nullptr;  // what went to a box, chooser or menu before chose nothing
        if (key && !IsEnter(event)) return false;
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
            last.chose = false;
            last.taken = false;
        }
        return false;
    }

private:
    // Hears `window` choose: a chooser's files chosen, a menu's item triggered, a box's button
    // clicked (by the mouse, Enter or Space), each while the act that chose is delivered.
    void Listen(QWidget* window) {
        if (auto* chooser = qobject_cast<QFileDialog*>(window)) {
            connect(chooser, &QFileDialog::filesSelected, this, &Watcher::Chosen,
                    Qt::UniqueConnection);
        } else if (auto* menu = qobject_cast<QMenu*>(window)) {
            connect(menu, &QMenu::triggered, this, &Watcher::Chosen, Qt::UniqueConnection);
        } else {
            for (QDialogButtonBox* buttons : window->findChildren<QDialogButtonBox*>())
                connect(buttons, &QDialogButtonBox::clicked, this, &Watcher::Chosen,
                        Qt::UniqueConnection);
        }
    }

    // A box, chooser or menu chose: for the act being delivered to it, that act is a press.
    void Chosen() {
        QObject* const from = sender();
        QWidget* const window = qobject_cast<QDialogButtonBox*>(from)
                                    ? static_cast<QWidget*>(from)->window()
                                    : qobject_cast<QWidget*>(from);
        QPointer<QWidget>& actWindow = ActWindow();
        if (!window || !actWindow || actWindow != window) return;
        // The press is the window's: its owners from its own window on are those of the views
        // it belongs to (a popup it showed, a field's completions, has no parent of its own).
        Press& last = Last();
        last.target = window;
        NoteOwners(last, window);
        last.chose = true;
        last.event = nullptr;
        last.stamp = 0;
        last.seen = Clock::now();
        last.taken = false;
        actWindow = nullptr;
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
    // A choice in a box, chooser or menu counts for a view outside its window, never for a
    // page that lies in the same window and saw the act itself.
    const size_t from = last.chose ? last.ownWindowEnd : 0;
    for (size_t i = from; i < last.owners.size(); ++i) {
        if (last.owners[i] != view) continue;
        last.taken = true;
        return true;
    }
    return false;
}

}  // namespace Kestrum::Velquin::OperatorInput
