#pragma once
#include <QImage>
#include <QObject>
#include <QRect>
#include <functional>

class QAction;
class QMenu;

namespace Kestrum::Velquin {

class BusinessAgent;
class CaptureOverlay;
class CaptureTipStrip;
class ControlRegistry;
class MainWindowServices;

// The chat pane's screen capture: the capture button and the window's Ctrl+Alt+D start it
// for the current visitor. The main window (and the evaluation window) leave the screen
// first when "截屏时隐藏主窗体" is checked; then the tray icon is hidden and every screen is
// frozen into one picture of the virtual desktop, shown in the capture window with the tip
// strip. The tray icon comes back when the capture ends: sent, cancelled or failed. The selection
// sent is written as a JPEG (quality 90, baseline) under "Files/Capture" (made when missing) with a
// name no other capture has, and handed to the session for the visitor, while the visitor is still
// in a sending state. The grab needs X11: on a Wayland session the button says it is unavailable
// and does nothing. GUI thread only.
class ScreenCaptureController : public QObject {
    Q_OBJECT
public:
    ScreenCaptureController(BusinessAgent& agent, MainWindowServices& services,
                            ControlRegistry& controls, QObject* parent = nullptr);
    ~ScreenCaptureController() override;

    // The capture button.
    void ToolButton_CaptureClick();
    // Whether this session can grab the screen.
    static bool Available();

    CaptureOverlay* Overlay() const { return overlay_; }
    CaptureTipStrip* Strip() const { return strip_; }
    QMenu* Menu() const { return menu_; }
    QAction* HideMainWindowItem() const { return hideMain_; }
    // Freezes the screens: the desktop picture and its place (tests put a picture of their
    // own here; by default every QScreen is grabbed).
    std::function<QImage(QRect& geometry)> grabDesktop;
    // How long the windows get to leave the screen before the grab.
    int hideDelayMs = 800;

    // Cuts `selection` out of the frozen picture and sends it (the overlay's send).
    void SendCapture(const QRect& selection);

private:
    void Freeze();
    void OnOverlayClosed();
    static QImage GrabScreens(QRect& geometry);

    BusinessAgent& agent_;
    MainWindowServices& services_;
    ControlRegistry& controls_;
    CaptureOverlay* overlay_ = nullptr;
    CaptureTipStrip* strip_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* hideMain_ = nullptr;
    bool running_ = false;
};

}  // namespace Kestrum::Velquin
