/*
 * Paints the operator tree's 16×16 pictures with QPainter on first request and keeps them in
 * function-local hashes, so each index is drawn once. OperatorTreeIcon builds a QIcon from two of
 * those pixmaps, one for the normal mode and one for the selected mode, and caches it under a key
 * made of both indexes.
 */
#include "ui/widgets/OperatorTreePictures.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace Kestrum::Velquin {

namespace {

QPixmap Draw(int index) {
    QPixmap pixmap(16, 16);
    // Transparent so that the area outside each shape shows the tree's background.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A filled circle with an outline in a darker shade of the same colour; the .5 offsets put the
    // one-pixel pen on pixel centres, so antialiased edges stay sharp.
    const auto dot = [&painter](QColor colour) {
        painter.setPen(colour.darker(140));
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    };
    switch (index) {
        case 0:
            dot(QColor(170, 170, 170));
            break;
        case 1:
            dot(QColor(46, 160, 67));
            break;
        case 2:
            dot(QColor(220, 60, 50));
            break;
        case 3:
            dot(QColor(240, 180, 30));
            break;
        case 4:
            // Outline only, with no fill, unlike the four dots above.
            painter.setPen(QColor(110, 110, 160));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
            break;
        case 6:
        case 7: {
            // A folder, open (6) or shut (7).
            painter.setPen(QColor(150, 110, 30));
            painter.setBrush(QColor(235, 195, 90));
            painter.drawRect(QRectF(1.5, 4.5, 13, 9));
            // The open folder adds a lighter flap over the lower part of the body.
            if (index == 6) {
                painter.setBrush(QColor(250, 220, 130));
                painter.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15.5, 7.5),
                                               QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
            }
            break;
        }
        case 11:
            // Three heads: a group of operators.
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(66, 133, 244));
            painter.drawEllipse(QRectF(5, 2, 6, 6));
            painter.drawEllipse(QRectF(1, 6, 5, 5));
            painter.drawEllipse(QRectF(10, 6, 5, 5));
            painter.drawRoundedRect(QRectF(3, 9, 10, 6), 2, 2);
            break;
        // Every index without its own case, such as 5, 8 to 10 and anything above 11, gets the
        // same plain dot.
        default:
            dot(QColor(200, 200, 200));
            break;
    }
    return pixmap;
}

const QPixmap& Pixmap(int index) {
    static QHash<int, QPixmap> cache;
    auto it = cache.find(index);
    // On a miss the picture is drawn and stored; insert returns the iterator to the new entry.
    if (it == cache.end()) it = cache.insert(index, Draw(index));
    return *it;
}

}  // namespace

QIcon OperatorTreePicture(int index) {
    return QIcon(Pixmap(index));
}

QIcon OperatorTreeIcon(int picture, int selected) {
    static QHash<int, QIcon> cache;
    // The key is unique while `selected` stays within 0 to 63: picture 6 with selected 7 gives
    // 391.
    const int key = picture * 64 + selected;
    auto it = cache.find(key);
    if (it == cache.end()) {
        QIcon icon;
        // The normal and selected modes may come from different indexes, so one entry can change
        // its picture when selected.
        icon.addPixmap(Pixmap(picture), QIcon::Normal);
        icon.addPixmap(Pixmap(selected), QIcon::Selected);
        it = cache.insert(key, icon);
    }
    return *it;
}

}  // namespace Kestrum::Velquin
