/*
 * Paints the visitor list's pictures as 16×16 badges: a filled circle for visitor states, and a
 * rounded square for the important flag and the search engines, each with a white bold glyph
 * centred on it. Every maker caches its icons in a static hash or static values, so a badge is
 * drawn only the first time it is asked for.
 */
#include "ui/widgets/VisitorPictures.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include "session/VisitorCells.h"

namespace Kestrum::Velquin {
namespace {

// A badge's fill colour and its glyph, kept as a UTF-8 string.
struct Look {
    QColor fill;
    const char* glyph;
};

Look StateLook(int index) {
    // Several indexes share a look: 11 and 13, 17 and 19, and 18 and 20. Any index not listed,
    // such as 0 to 2 or 10, falls to the default.
    switch (index) {
        case 3:
            return {QColor(46, 160, 67), "C"};  // chatting with me
        case 4:
            return {QColor(66, 133, 244), "O"};  // with another operator
        case 5:
            return {QColor(230, 140, 20), "T"};  // transfer to me
        case 6:
            return {QColor(120, 90, 200), "M"};  // monitored
        case 7:
            return {QColor(150, 150, 150), "X"};  // offline
        case 8:
            return {QColor(200, 120, 40), "T"};  // transfer by me
        case 9:
            return {QColor(90, 170, 200), "I"};  // invitation accepted
        case 11:
        case 13:
            return {QColor(220, 40, 40), "!"};  // unanswered line
        case 12:
            return {QColor(220, 40, 40), "N"};  // new chat
        case 14:
            return {QColor(66, 133, 244), "G"};  // multi-party among others
        case 15:
            return {QColor(46, 160, 67), "G"};  // multi-party, taking part
        case 16:
            return {QColor(46, 160, 67), "S"};  // multi-party, started
        case 17:
        case 19:
            return {QColor(220, 40, 40), "N"};
        case 18:
        case 20:
            return {QColor(220, 40, 40), "!"};
        case 21:
            return {QColor(120, 180, 230), "B"};  // browsing
        case 22:
            return {QColor(220, 60, 60), "?"};  // requesting a chat
        case 23:
            return {QColor(46, 160, 67), "J"};  // joined by inserting
        default:
            return {QColor(180, 180, 180), "…"};  // an operation in progress
    }
}

QIcon Badge(const QColor& fill, const QString& glyph, bool round) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Round badges are used for states; square ones for the flag and the engines.
    if (round)
        painter.drawEllipse(QRectF(1, 1, 14, 14));
    else
        painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    // Starts from the painter's default font and changes only its pixel size and weight.
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

}  // namespace

QIcon StatePicture(int index) {
    static QHash<int, QIcon> cache;
    auto it = cache.find(index);
    if (it != cache.end()) return *it;
    const Look look = StateLook(index);
    // fromUtf8 is needed because the default glyph "…" is not ASCII.
    return *cache.insert(index, Badge(look.fill, QString::fromUtf8(look.glyph), true));
}

QIcon ImportantFlagPicture(bool set) {
    // Both icons are made once; the grey one stands for an unset flag.
    static const QIcon flag = Badge(QColor(230, 170, 0), QStringLiteral("★"), false);
    static const QIcon header = Badge(QColor(160, 160, 160), QStringLiteral("★"), false);
    return set ? flag : header;
}

QIcon SearchEnginePictureIcon(int index) {
    static QHash<int, QIcon> cache;
    auto it = cache.find(index);
    if (it != cache.end()) return *it;
    // A hue step of 37 keeps neighbouring indexes apart, and the modulo keeps the hue valid: index
    // 2 gives 74 and index 10 gives 370 mod 360 = 10.
    const QColor fill = QColor::fromHsv((index * 37) % 360, 140, 200);
    const std::string_view name = SearchEngineName(index);
    const QString glyph =
        name.empty() ? QStringLiteral("?") : QString(QChar(name.front())).toUpper();
    return *cache.insert(index, Badge(fill, glyph, false));
}

}  // namespace Kestrum::Velquin
