/*
 * A plain-text QLabel drawn as a blue, underlined link with a hand cursor, which emits Clicked on
 * a left-button release.
 */
#include "ui/login/LinkLabel.h"

#include <QMouseEvent>

namespace Kestrum::Velquin {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 0xCC));
    setPalette(p);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the label before release, or a press on a disabled label, emits nothing;
    // the base handler runs in every case.
    if (event->button() == Qt::LeftButton && isEnabled() &&
        rect().contains(event->position().toPoint()))
        emit Clicked();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace Kestrum::Velquin
