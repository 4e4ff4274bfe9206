/*
 * Draws the shell's pictures at run time on 22-pixel transparent pixmaps: coloured status dots for
 * the still tray set, a two-frame picture for the cycling set, and three signal bars for the
 * network state.
 */
#include "ui/main/shell/ShellPictures.h"

#include <QPainter>
#include <QPixmap>

namespace Kestrum::Velquin::ShellPictures {
namespace {

constexpr int kSize = 22;

QIcon Dot(const QColor& fill, const QColor& ring) {
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(fill);
    // A 2-pixel ring on an 18-pixel circle inset by 2, so the stroke stays inside the pixmap.
    painter.drawEllipse(QRectF(2, 2, kSize - 4, kSize - 4));
    return QIcon(picture);
}

}  // namespace

QIcon TrayStatus(int status) {
    switch (status) {
        case 1:
            return Dot(QColor(46, 160, 67), QColor(20, 90, 35));
        case 2:
            return Dot(QColor(210, 50, 45), QColor(120, 20, 20));
        case 3:
            return Dot(QColor(240, 180, 30), QColor(140, 100, 10));
        case 4:
            return Dot(QColor(90, 120, 200), QColor(40, 60, 120));
        default:
            return Dot(QColor(160, 160, 160), QColor(90, 90, 90));
    }
}

QIcon TrayCycling(int frame) {
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Even frames take the strong orange, odd ones the pale one; a negative odd frame gives -1
    // from %, so it also takes the pale colour.
    const QColor colour = frame % 2 == 0 ? QColor(255, 140, 0) : QColor(255, 220, 120);
    painter.setPen(QPen(QColor(120, 60, 0), 1.5));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(2, 5, kSize - 4, kSize - 10), 2, 2);
    painter.drawLine(QPointF(2, 5), QPointF(kSize / 2.0, kSize / 2.0 + 1));
    painter.drawLine(QPointF(kSize - 2, 5), QPointF(kSize / 2.0, kSize / 2.0 + 1));
    return QIcon(picture);
}

QIcon NetState(int image) {
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Image 2 lights two bars; values of 0 or below light none, and so do values of 4 or more.
    const int bars = image <= 0 ? 0 : 4 - image;  // 1 very good: 3 bars .. 3 poor: 1 bar
    const QColor on = image == 3 ? QColor(220, 120, 0) : QColor(46, 160, 67);
    for (int i = 0; i < 3; ++i) {
        // Bar heights are 6, 11 and 16 pixels at x 3, 9 and 15, all ending at y 20.
        const int height = 6 + i * 5;
        painter.fillRect(QRect(3 + i * 6, kSize - 2 - height, 4, height),
                         i < bars ? on : QColor(190, 190, 190));
    }
    if (image <= 0) {
        painter.setPen(QPen(QColor(200, 30, 30), 2.5));
        painter.drawLine(3, 3, kSize - 3, kSize - 3);
        painter.drawLine(kSize - 3, 3, 3, kSize - 3);
    }
    return QIcon(picture);
}

}  // namespace Kestrum::Velquin::ShellPictures
