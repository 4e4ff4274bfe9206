#include "ui/main/balloon/BalloonPlacement.h"

#include <algorithm>

namespace Kestrum::Velquin {
namespace {

const BalloonScreen* ScreenAt(const BalloonPlacementInput& input, QPoint point) {
    for (const BalloonScreen& s : input.screens)
        if (s.geometry.contains(point)) return &s;
    return input.screens.empty() ? nullptr : &input.screens.front();
}

QPoint KeepInside(QPoint p, QSize size, const QRect& area) {
    const int x =
        std::clamp(p.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    const int y =
        std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    return {x, y};
}

// Whether the notification area is at the top of its screen: the tray icon's half of
// the screen when it reports one, else a panel that takes room only at the top.
bool PanelAtTop(const BalloonPlacementInput& input, const BalloonScreen& screen) {
    if (input.trayIcon) return input.trayIcon->center().y() < screen.geometry.center().y();
    return screen.available.top() > screen.geometry.top() &&
           screen.available.bottom() == screen.geometry.bottom();
}

// The edge of the panel that faces the screen's free area: the bottom panel's top, the
// top panel's bottom (exclusive coordinates, as a window's top or bottom goes there).
int PanelEdge(const BalloonPlacementInput& input, const BalloonScreen& screen, bool top) {
    if (top) {
        const int edge = screen.available.top();
        return input.trayIcon ? std::max(edge, input.trayIcon->bottom() + 1) : edge;
    }
    const int edge = screen.available.bottom() + 1;
    if (input.trayIcon) return std::min(edge, input.trayIcon->top());
    return screen.available.bottom() == screen.geometry.bottom() ? edge - kTrayAllowance : edge;
}

}  // namespace

QPoint PlaceBalloon(const BalloonPlacementInput& input, QSize size) {
    const BalloonScreen* screen =
        ScreenAt(input, input.trayIcon ? input.trayIcon->center() : QPoint(-1, -1));
    if (input.trayIcon == std::nullopt && !input.screens.empty()) screen = &input.screens.front();
    if (!screen) return {0, 0};
    const bool top = PanelAtTop(input, *screen);
    const bool left =
        input.trayIcon && input.trayIcon->center().x() < screen->geometry.center().x();
    const int x = left ? screen->available.left() : screen->available.right() + 1 - size.width();
    const int edge = PanelEdge(input, *screen, top);
    const int y = top ? edge : edge - size.height();
    return KeepInside({x, y}, size, screen->available);
}

QPoint PlaceHistoryWindow(const BalloonPlacementInput& input, QSize size) {
    const BalloonScreen* screen =
        ScreenAt(input, input.trayIcon ? input.trayIcon->center() : input.cursor);
    if (!screen) return {0, 0};
    const bool top = PanelAtTop(input, *screen);
    const int edge = PanelEdge(input, *screen, top);
    const int y = top ? edge + 10 : edge - size.height() + 10;
    return KeepInside({input.cursor.x() - size.width(), y}, size, screen->available);
}

}  // namespace Kestrum::Velquin
