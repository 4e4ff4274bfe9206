#pragma once
#include <QLabel>

namespace Kestrum::Velquin {

// A label that acts as a link: the hand cursor while the mouse is over it, and Clicked
// on a left click. Its text is shown as plain text.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace Kestrum::Velquin
