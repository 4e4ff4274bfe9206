#pragma once
// How the window wires this: one CaptureHotKey made with the main window; connect
// triggered to the capture tool button's click ("截屏"). It releases the key when destroyed.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <vector>

class QShortcut;
class QWidget;

namespace Kestrum::Velquin {

// The system-wide screen-capture key Ctrl+Alt+D. On X11 it is grabbed on the root window
// through Qt's X connection, also with NumLock and CapsLock on, so it works while another
// program has the focus. A key another program holds already is logged and the console
// goes on with an application shortcut. Off X11 it is an application shortcut of the
// window.
class CaptureHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    enum class Mode { Grabbed, Shortcut };

    explicit CaptureHotKey(QWidget* window);
    ~CaptureHotKey() override;

    Mode GetMode() const { return mode_; }
    // The modifier sets grabbed (control and alt, with and without the lock keys).
    const std::vector<uint16_t>& GrabbedModifiers() const { return grabbed_; }
    uint8_t KeyCode() const { return keyCode_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void triggered();

private:
    bool Grab();
    void Ungrab();
    void UseShortcut(QWidget* window);

    Mode mode_ = Mode::Shortcut;
    QShortcut* shortcut_ = nullptr;
    uint8_t keyCode_ = 0;
    uint16_t numLockMask_ = 0;
    uint32_t root_ = 0;
    std::vector<uint16_t> grabbed_;
};

}  // namespace Kestrum::Velquin
