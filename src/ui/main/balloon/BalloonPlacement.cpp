#include "ui/main/balloon/BalloonPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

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
    const QPoint place = KeepInside({x, y}, size, screen->available);
    if (input.keepClear.empty()) return place;
    return StackBalloon(place, size, input.keepClear, screen->available);
}

QRect StackArea(const BalloonPlacementInput& input, QPoint place, QSize size) {
    const QRect balloon(place, size);
    const BalloonScreen* screen = nullptr;
    for (const BalloonScreen& s : input.screens)
        if (s.geometry.contains(place)) screen = &s;
    if (!screen) return balloon;
    QRect area = screen->available;
    const bool downwards = place.y() + size.height() / 2 < area.center().y();
    // The place is the panel's side of the stack: it grows away from there only.
    if (downwards) {
        area.setTop(balloon.top());
    } else {
        area.setBottom(balloon.bottom());
    }
    for (const QRect& part : input.keepClear) {
        if (part.right() < balloon.left() || part.left() > balloon.right()) continue;
        if (!downwards && part.bottom() < balloon.top())
            area.setTop(std::max(area.top(), part.bottom() + 1));
        if (downwards && part.top() > balloon.bottom())
            area.setBottom(std::min(area.bottom(), part.top() - 1));
    }
    return area.height() < size.height() ? balloon : area;
}

QPoint StackBalloon(QPoint place, QSize size, const std::vector<QRect>& occupied,
                    const QRect& area) {
    const bool downwards = place.y() + size.height() / 2 < area.center().y();
    QRect rect(place, size);
    // Each pass moves past one window it covers; a window once passed is never met again
    // in this direction, so as many passes as windows suffice.
    for (size_t pass = 0; pass <= occupied.size(); ++pass) {
        const auto covered = std::find_if(occupied.begin(), occupied.end(),
                                          [&](const QRect& o) { return o.intersects(rect); });
        if (covered == occupied.end()) break;
        rect.moveTop(downwards ? covered->bottom() + 1 : covered->top() - size.height());
    }
    return KeepInside(rect.topLeft(), size, area);
}

QPoint ClearPlace(const BalloonPlacementInput& input, QPoint place, QSize size,
                  const std::vector<QRect>& occupied) {
    std::vector<QRect> avoid = input.keepClear;
    avoid.insert(avoid.end(), occupied.begin(), occupied.end());
    const auto isFree = [&](const QRect& rect) {
        return std::none_of(avoid.begin(), avoid.end(),
                            [&](const QRect& r) { return r.intersects(rect); });
    };
    if (isFree(QRect(place, size))) return place;
    const BalloonScreen* screen = nullptr;
    for (const BalloonScreen& s : input.screens)
        if (s.geometry.contains(place)) screen = &s;
    if (!screen) return place;
    const QRect area = screen->available;
    BalloonPlacementInput bare = input;
    bare.keepClear.clear();
    const QPoint corner = PlaceBalloon(bare, size);

    // A free place nearest the corner touches the area's edges or the edges of what it
    // avoids, on both axes: those lines are the only candidates.
    std::vector<int> xs{corner.x(), area.left(), area.right() + 1 - size.width()};
    std::vector<int> ys{corner.y(), area.top(), area.bottom() + 1 - size.height()};
    for (const QRect& r : avoid) {
        xs.insert(xs.end(), {r.left() - size.width(), r.right() + 1});
        ys.insert(ys.end(), {r.top() - size.height(), r.bottom() + 1});
    }
    const auto inside = [&](int v, int low, int high) { return v >= low && v <= high; };
    std::erase_if(xs,
                  [&](int x) { return !inside(x, area.left(), area.right() + 1 - size.width()); });
    std::erase_if(ys,
                  [&](int y) { return !inside(y, area.top(), area.bottom() + 1 - size.height()); });
    // Controls in a row or column share their edges: each line is tried once.
    for (std::vector<int>* lines : {&xs, &ys}) {
        std::sort(lines->begin(), lines->end());
        lines->erase(std::unique(lines->begin(), lines->end()), lines->end());
    }
    std::vector<std::pair<int, QPoint>> candidates;
    candidates.reserve(xs.size() * ys.size());
    for (int x : xs)
        for (int y : ys)
            candidates.emplace_back(std::abs(x - corner.x()) + std::abs(y - corner.y()),
                                    QPoint(x, y));
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return std::pair(a.second.y(), a.second.x()) > std::pair(b.second.y(), b.second.x());
    });
    for (const auto& [distance, point] : candidates)
        if (isFree(QRect(point, size))) return point;
    return place;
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
