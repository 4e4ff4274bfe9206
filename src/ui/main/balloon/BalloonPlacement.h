#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace Kestrum::Velquin {

// Where the pop-up notices go. Linux has no taskbar window to ask: the tray icon's
// geometry (when the tray reports one) tells which corner the notification area is in;
// without it the notices go to the bottom-right corner of the primary screen's free
// area, or just below a panel at the top.
struct BalloonScreen {
    QRect geometry;   // the whole screen
    QRect available;  // without the panels
};

struct BalloonPlacementInput {
    std::vector<BalloonScreen> screens;  // the primary screen first
    std::optional<QRect> trayIcon;       // global geometry of the tray icon
    QPoint cursor;
};

// Room left free at the bottom of a screen whose free area reaches its bottom edge while
// the tray reports no place: a tray that takes no room shows its icons in that corner.
inline constexpr int kTrayAllowance = 32;

// Top-left corner of a balloon of `size`: against the right edge (the left edge when
// the tray icon is in the left half of its screen), on the panel that holds the tray
// icon (above a bottom panel, below a top one), never over the tray icon. Always inside
// the screen's free area. Every balloon goes to this one corner.
QPoint PlaceBalloon(const BalloonPlacementInput& input, QSize size);

// Top-left corner of the unhandled window of `size`: its right edge at the cursor (on the
// tray icon after a click on it), 10 pixels into the panel's side as the balloons are
// placed, then kept inside the free area of the cursor's screen.
QPoint PlaceHistoryWindow(const BalloonPlacementInput& input, QSize size);

}  // namespace Kestrum::Velquin
