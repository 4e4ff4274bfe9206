/*
 * Paints the notice windows' pictures with QPainter into pixmaps of fixed sizes. Two private
 * helpers do the drawing: Panel draws a rounded, vertically shaded body whose corners keep a given
 * outside colour, and Badge draws a shaded circle with a white glyph. The public functions only
 * choose sizes, colours and glyphs for them. Out-of-range indexes fall back to a fixed entry
 * rather than reading past the tables.
 */
#include "ui/main/balloon/BalloonPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace Kestrum::Velquin::BalloonPictures {
namespace {

// The whole pixmap is first filled with `outside`, so the pixels beyond the rounded corners keep
// exactly that colour for the window to make see-through.
QPixmap Panel(int w, int h, QColor top, QColor bottom, QColor border, QRgb outside) {
    QPixmap pixmap(w, h);
    pixmap.fill(QColor::fromRgba(outside));
    QPainter p(&pixmap);
    // Without smoothing the see-through colour stays exact at the corners.
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath path;
    // The rectangle ends one pixel short of the width and height so that the 1-pixel border is
    // drawn inside the pixmap; the corner radius is 6.
    path.addRoundedRect(QRectF(0, 0, w - 1, h - 1), 6, 6);
    p.fillPath(path, g);
    p.setPen(border);
    p.drawPath(path);
    return pixmap;
}

QPixmap Badge(int size, QColor colour, const QString& glyph) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre sits up and to the left (35% across, 30% down) with a radius of 70% of
    // the size, giving a lighter highlight that fades into `colour`.
    QRadialGradient g(size * 0.35, size * 0.3, size * 0.7);
    g.setColorAt(0, colour.lighter(160));
    g.setColorAt(1, colour);
    p.setBrush(g);
    p.setPen(colour.darker(130));
    // The circle is inset by one pixel on each side so that the antialiased border stays inside
    // the pixmap.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont font = p.font();
    font.setBold(true);
    // The glyph is 11/20 of the badge in integer pixels: 48 gives 26, and 16 gives 8.
    font.setPixelSize(size * 11 / 20);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return pixmap;
}

}  // namespace

QPixmap CommonBackground() {
    return Panel(293, 50, QColor(250, 252, 255), QColor(214, 228, 248), QColor(120, 150, 200),
                 0xFFFFFFFF);
}

QPixmap SystemBackground() {
    return Panel(194, 50, QColor(255, 252, 240), QColor(246, 232, 196), QColor(190, 160, 100),
                 0xFFFFFFFF);
}

QPixmap RequestBackground() {
    return Panel(197, 89, QColor(248, 251, 255), QColor(204, 222, 246), QColor(77, 128, 223),
                 kRequestClear);
}

QPixmap HistoryBackground() {
    return Panel(208, 141, QColor(250, 253, 255), QColor(221, 234, 250), QColor(77, 128, 223),
                 kHistoryClear);
}

QPixmap RequestIcon(int index) {
    struct Look {
        QColor colour;
        const char* glyph;
    };
    static const Look looks[] = {
        {QColor(48, 140, 80), "?"},  {QColor(190, 60, 50), "×"},   {QColor(200, 140, 30), "F"},
        {QColor(60, 100, 190), "→"}, {QColor(110, 80, 170), "客"}, {QColor(40, 130, 170), "访"},
        {QColor(220, 110, 20), "!"},
    };
    // Any index outside 0 to 6 shows the chat-request look of entry 0.
    const Look& look = looks[index >= 0 && index < 7 ? index : 0];
    return Badge(48, look.colour, QString::fromUtf8(look.glyph));
}

QPixmap RowIcon(int kind) {
    static const char* glyphs[] = {"→", "?", "访", "客"};
    static const QColor colours[] = {QColor(60, 100, 190), QColor(48, 140, 80),
                                     QColor(40, 130, 170), QColor(110, 80, 170)};
    // Any kind outside 0 to 3 uses entry 2.
    const int k = kind >= 0 && kind < 4 ? kind : 2;
    return Badge(16, colours[k], QString::fromUtf8(glyphs[k]));
}

QPixmap PageArrow(int index) {
    QPixmap pixmap(10, 19);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Indexes 0 and 2 are drawn in the enabled blue, and 0 and 1 point right. For example, index 3
    // is a grey arrow pointing left.
    const bool enabled = index == 0 || index == 2;
    const bool next = index < 2;
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? QColor(40, 90, 180) : QColor(180, 190, 205));
    QPolygon arrow;
    if (next)
        arrow << QPoint(2, 4) << QPoint(8, 9) << QPoint(2, 15);
    else
        arrow << QPoint(8, 4) << QPoint(2, 9) << QPoint(8, 15);
    p.drawPolygon(arrow);
    return pixmap;
}

QPixmap Close(QSize size, bool hover) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(2, 2, size.width() - 4, size.width() - 4);
    // The red rounded square is drawn only under the mouse; the cross then turns white over it.
    if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 80, 60));
        p.drawRoundedRect(box, 2, 2);
    }
    p.setPen(QPen(hover ? Qt::white : QColor(70, 90, 130), 1.6));
    p.drawLine(box.topLeft() + QPointF(3, 3), box.bottomRight() - QPointF(3, 3));
    p.drawLine(box.topRight() + QPointF(-3, 3), box.bottomLeft() + QPointF(3, -3));
    return pixmap;
}

}  // namespace Kestrum::Velquin::BalloonPictures
