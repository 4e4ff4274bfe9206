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
    // Parts of the main window the balloons leave free, in global coordinates: its status
    // bar, whose right end lies in their corner when the window is maximised, and the
    // controls the operator works with on the page in front.
    std::vector<QRect> keepClear;
};

// Room left free at the bottom of a screen whose free area reaches its bottom edge while
// the tray reports no place: a tray that takes no room shows its icons in that corner.
inline constexpr int kTrayAllowance = 32;

// Top-left corner of a balloon of `size`: against the right edge (the left edge when
// the tray icon is in the left half of its screen), on the panel that holds the tray
// icon (above a bottom panel, below a top one), never over the tray icon, and moved past
// the parts to keep clear when it would cover them. Always inside the screen's free area.
QPoint PlaceBalloon(const BalloonPlacementInput& input, QSize size);

// Where balloons stack from `place` (as PlaceBalloon gives it): the screen's free area
// from the place away from the panel, cut short in the balloon's column at the first part
// to keep clear beyond the place, so a stack never grows over the window's controls. Where that leaves no room for a second
// balloon the later ones overlap the first instead; where it leaves none for one, the
// area is the balloon's own rectangle.
QRect StackArea(const BalloonPlacementInput& input, QPoint place, QSize size);

// A balloon at `place` moved clear of the notice windows already shown (`occupied`):
// stacked away from the panel (upwards from a place in the lower half of `area`, downwards
// from one in the upper half) past every window it would cover, so a new notice never
// hides one still on screen. Kept inside `area` (when the stack outgrows it, the last
// place inside it).
QPoint StackBalloon(QPoint place, QSize size, const std::vector<QRect>& occupied,
                    const QRect& area);

// `place` (as StackBalloon gives it) when the balloon there covers neither a part to keep
// clear nor a window of `occupied`; otherwise the free place on that screen's free area
// nearest the notice corner, found along the edges of what it must not cover, so a
// window whose controls fill the corner's column gets its notices beside them. Where no
// place is free, `place`.
QPoint ClearPlace(const BalloonPlacementInput& input, QPoint place, QSize size,
                  const std::vector<QRect>& occupied);

// Top-left corner of the unhandled window of `size`: its right edge at the cursor (on the
// tray icon after a click on it), 10 pixels into the panel's side as the balloons are
// placed, then kept inside the free area of the cursor's screen.
QPoint PlaceHistoryWindow(const BalloonPlacementInput& input, QSize size);

}  // namespace Kestrum::Velquin
