/*
 * Runs one capture from the button to the file handed to the agent. ToolButton_CaptureClick sets
 * running_ and calls Freeze, after hideDelayMs when the main and evaluation windows are hidden
 * first; Freeze hides the tray icon, takes the desktop picture from grabDesktop and shows the
 * overlay and strip. Both the overlay's send and the strip's send reach SendCapture, which writes
 * the clipped selection as a JPEG, passes its path to the agent and closes the overlay. A failed
 * grab restores the windows in Freeze; otherwise OnOverlayClosed does it when the overlay closes.
 */
#include "ui/capture/ScreenCaptureController.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "session/BusinessAgent.h"
#include "session/ScreenCapture.h"
#include "session/VisitorStates.h"
#include "ui/capture/CaptureOverlay.h"
#include "ui/capture/CaptureTipStrip.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/widgets/FormUi.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

constexpr char kCaptureControl[] = "ToolButton_Capture";
constexpr char kCannotWrite[] = "无法创建截屏文件！";

// A capture goes to a visitor chatting with me, being transferred by me, or in a
// multi-party chat I started.
bool MaySend(const Visitor* visitor) {
    if (!visitor) return false;
    const int32_t state = visitor->GetState();
    return VisitorStates::LeadsMyChat(state);
}

}  // namespace

ScreenCaptureController::ScreenCaptureController(BusinessAgent& agent, MainWindowServices& services,
                                                 ControlRegistry& controls, QObject* parent)
    : QObject(parent), agent_(agent), services_(services), controls_(controls) {
    // GrabScreens is the default; a test may replace grabDesktop after construction, before a
    // capture begins.
    grabDesktop = &ScreenCaptureController::GrabScreens;
    // The overlay has no QObject parent; the destructor deletes it, and the strip with it as its
    // child.
    overlay_ = new CaptureOverlay;
    // The strip belongs to the capture window, so the window's modality leaves it usable.
    strip_ = new CaptureTipStrip(overlay_);
    connect(overlay_, &CaptureOverlay::selectionReady, strip_, &CaptureTipStrip::SetSendShown);
    connect(overlay_, &CaptureOverlay::sendRequested, this, &ScreenCaptureController::SendCapture);
    connect(overlay_, &CaptureOverlay::closed, this, &ScreenCaptureController::OnOverlayClosed);
    connect(strip_, &CaptureTipStrip::sendClicked, this,
            [this] { SendCapture(overlay_->SelectionRect()); });
    // Cancel only closes the overlay; the rest of the cleanup follows from its closed signal.
    connect(strip_, &CaptureTipStrip::cancelClicked, overlay_, &QWidget::close);

    menu_ = new QMenu;
    menu_->setObjectName("PopupMenu_Capture");
    hideMain_ = menu_->addAction("截屏时隐藏主窗体");
    hideMain_->setObjectName("MenuItem_IsHideMainForm");
    hideMain_->setCheckable(true);
    hideMain_->setChecked(true);
    // Without a registered capture action the options menu is attached to nothing; the hide option
    // starts checked.
    if (QAction* button = controls_.Action(kCaptureControl)) {
        button->setMenu(menu_);
        if (Available()) {
            button->setToolTip("发送屏幕截图");
        } else {
            // Without a screenshot portal a Wayland session lets no program read the screen.
            button->setText("截屏(不可用)");
            button->setToolTip("当前桌面会话不允许读取屏幕，无法截屏");
        }
    }
}

ScreenCaptureController::~ScreenCaptureController() {
    delete overlay_;  // with the strip
    delete menu_;
}

bool ScreenCaptureController::Available() {
    // Any platform name beginning with "wayland", such as "wayland-egl", counts as a session that
    // cannot grab.
    return !QGuiApplication::platformName().startsWith("wayland");
}

void ScreenCaptureController::ToolButton_CaptureClick() {
    // running_ keeps a second click from starting another capture while one is on, including
    // during the hide delay; it is cleared only when the capture ends.
    if (!agent_.GetCurVisitor() || running_ || !Available()) return;
    running_ = true;
    if (hideMain_->isChecked()) {
        services_.MinimizeEvaluationDialog();
        services_.HideMainWindow();
        // The windows get time to leave the screen before it is frozen.
        QTimer::singleShot(hideDelayMs, this, &ScreenCaptureController::Freeze);
    } else {
        Freeze();
    }
}

QImage ScreenCaptureController::GrabScreens(QRect& geometry) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<ScreenCapture::Rect> rects;
    for (QScreen* screen : screens) {
        const QRect g = screen->geometry();
        rects.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    // The picture is sized to the desktop rectangle built from all screen geometries and starts
    // black, so any part no screen covers, or whose grab fails, stays black.
    const ScreenCapture::Rect desktop = ScreenCapture::VirtualDesktop(rects);
    geometry = QRect(desktop.x, desktop.y, desktop.width, desktop.height);
    QImage picture(geometry.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].Empty()) continue;
        const ScreenCapture::Point at = ScreenCapture::PlaceInDesktop(desktop, rects[i]);
        // rects was filled in screen order, so index i names the same screen; grabWindow(0) grabs
        // that screen's whole area.
        const QPixmap shot = screens[static_cast<qsizetype>(i)]->grabWindow(0);
        if (!shot.isNull())
            painter.drawPixmap(QRect(at.x, at.y, rects[i].width, rects[i].height), shot);
    }
    return picture;
}

void ScreenCaptureController::Freeze() {
    // The tray icon stays off the screen until the capture ends, however it ends.
    services_.SetTrayIconShown(false);
    QRect geometry;
    QImage picture;
    try {
        // A throwing grab leaves the picture null and ends like an empty grab below.
        picture = grabDesktop(geometry);
    } catch (const std::exception& e) {
        Log().Warn("TScreenCaptureForm::FormShow", e.what());
    }
    // No overlay opens on this path, so OnOverlayClosed never runs; the click's state and the
    // hidden windows are restored here instead.
    if (picture.isNull() || geometry.isEmpty()) {
        Log().Warn("TScreenCaptureForm::FormShow", "no picture of the screens");
        running_ = false;
        services_.SetTrayIconShown(true);
        services_.ShowMainWindow();
        return;
    }
    overlay_->Freeze(picture, geometry);
    overlay_->show();
    overlay_->raise();
    overlay_->activateWindow();
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect screen = primary ? primary->geometry() : geometry;
    // QRect::right is the last pixel column, so +1 gives the edge: a primary screen 1920 wide
    // yields 1920, and the dodging strip sits at 1740. Without a primary screen the whole
    // desktop's edges are used.
    strip_->ShowAt(geometry.topLeft(), screen.left(), screen.right() + 1);
}

void ScreenCaptureController::SendCapture(const QRect& selection) {
    const QImage& picture = overlay_->Picture();
    // A moved selection can reach past the picture's edges; ClipTo keeps only the part inside it.
    const ScreenCapture::Rect part =
        ScreenCapture::ClipTo({selection.x(), selection.y(), selection.width(), selection.height()},
                              picture.width(), picture.height());
    Visitor* visitor = agent_.GetCurVisitor();
    // A visitor who left the sending states meanwhile gets nothing; the window closes.
    if (!part.Empty() && MaySend(visitor)) {
        // On little-endian hosts RGB32 pixels lie in memory as blue, green, red, padding, which is
        // the Bgrx layout; elsewhere the cut is converted to three bytes per pixel in red, green,
        // blue order.
        const QImage cut = picture.copy(part.x, part.y, part.width, part.height)
                               .convertToFormat(QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                                    ? QImage::Format_RGB32
                                                    : QImage::Format_RGB888);
        const auto layout = cut.format() == QImage::Format_RGB32 ? ScreenCapture::PixelLayout::Bgrx
                                                                 : ScreenCapture::PixelLayout::Rgb;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::string error;
        // The folder is made when it is missing (a fresh installation, or removed since).
        const std::string folder = Platform::MakeProgramSubfolder("Files/Capture", &error);
        std::optional<std::string> path =
            folder.empty() ? std::nullopt
                           : ScreenCapture::ReserveCaptureFile(folder, local, &error);
        const bool written =
            path && ScreenCapture::WriteJpeg(*path, cut.constBits(), cut.width(), cut.height(),
                                             static_cast<int>(cut.bytesPerLine()), layout,
                                             ScreenCapture::kJpegQuality, &error);
        if (written) {
            agent_.ActionPushScreenCapture(*path);
        } else {
            // A reserved file that was not written is removed, so a failed capture leaves no file
            // behind.
            if (path) std::remove(path->c_str());
            Log().Debug("TScreenCaptureForm::截图", error);
            Platform::ShowMessageBox(kCannotWrite, FormUi::kCaption,
                                     Platform::Box::kOk | Platform::Box::kIconInformation, true);
        }
    }
    // The overlay closes whether or not anything was sent, and its closed signal ends the capture.
    overlay_->close();
}

void ScreenCaptureController::OnOverlayClosed() {
    strip_->hide();
    running_ = false;
    services_.SetTrayIconShown(true);
    services_.ShowMainWindow();
    if (Visitor* visitor = agent_.GetCurVisitor()) services_.ResetVisitorNewMsgState(visitor);
}

}  // namespace Kestrum::Velquin
