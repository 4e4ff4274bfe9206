// The main window's keys: the chat key of the settings, Ctrl+W, the capture hot key and the
// keys the window watches for every widget.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "config/HotKeyConfig.h"
#include "ui/main/TMainForm.h"

namespace Kestrum::Velquin {
namespace {

// A virtual-key code of the [HotKey] settings as a Qt key (letters and digits share their
// codes; F1 to F12 are 112 to 123).
int QtKeyOfVk(int vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    if (vk >= 112 && vk <= 123) return Qt::Key_F1 + (vk - 112);
    return -1;
}

Qt::KeyboardModifier ModifierOfVk(int vk) {
    switch (vk) {
        case 16:
            return Qt::ShiftModifier;
        case 17:
            return Qt::ControlModifier;
        case 18:
            return Qt::AltModifier;
        default:
            return Qt::NoModifier;
    }
}

// A web view hands a key its page left back to the view's parent as a new event of its own
// (not from the window system), at once or, on a busy machine, after a while: after the
// question the key asked was answered. The key was looked at when it went into the view.
bool HandedBackByWebView(const QWidget& receiver, const QEvent& event) {
    if (event.spontaneous()) return false;
    const QObjectList& children = receiver.children();
    return std::any_of(children.begin(), children.end(),
                       [](const QObject* child) { return child->inherits("QWebEngineView"); });
}

}  // namespace

bool TMainForm::ApplicationEvents1ShortCut(int key, Qt::KeyboardModifiers modifiers) {
    const auto& hotKeys = AppConfig::HotKeyConfig::Instance();
    const int chatKey = QtKeyOfVk(hotKeys.GetChatKey());
    const Qt::KeyboardModifier chatShift = ModifierOfVk(hotKeys.GetChatShift());
    if (chatKey >= 0 && key == chatKey && chatShift != Qt::NoModifier && (modifiers & chatShift)) {
        chat_->SwitchToNextVisitor();
        return true;
    }
    if (key == Qt::Key_W && (modifiers & Qt::ControlModifier)) {
        // Ends the current chat whatever page is in front and hides the close mark; the
        // key goes on as usual.
        chat_->ST_CloseClick();
    }
    return false;
}

void TMainForm::OnHotKey(int virtualKey) {
    if (virtualKey == 0x44) chat_->ToolButton_CaptureClick();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panelDisMenu_ && event->type() == QEvent::MouseButtonRelease) {
        Panel_DisMenuClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // The keys work in every window of the program, the dialogs included. A key the
        // focus widget leaves goes on to its parents as the same event: it is looked at once.
        const bool seen = event == lastKeyEvent_ && key->timestamp() == lastKeyTime_ &&
                          key->key() == lastKey_ && key->modifiers() == lastModifiers_;
        if (widget && !seen) {
            lastKeyEvent_ = event;
            lastKeyTime_ = key->timestamp();
            lastKey_ = key->key();
            lastModifiers_ = key->modifiers();
            if (!key->isAutoRepeat() && !HandedBackByWebView(*widget, *event) &&
                ApplicationEvents1ShortCut(key->key(), key->modifiers()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace Kestrum::Velquin
