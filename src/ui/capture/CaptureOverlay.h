#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QMenu;

namespace Kestrum::Velquin {

// The capture window: a borderless window over the whole virtual desktop that shows the
// frozen desktop dimmed and the selection at full brightness inside a red frame. A left
// press starts a new selection, a press inside the selection moves it; a double click in it
// or "发送" in its menu sends it; the right button outside it, Escape or "退出" closes the
// window. Coordinates are the window's, which are the desktop picture's. GUI thread only.
class CaptureOverlay : public QWidget {
    Q_OBJECT
public:
    explicit CaptureOverlay(QWidget* parent = nullptr);

    // Shows `desktop` (the picture of the virtual desktop) over `geometry` and starts with
    // no selection.
    void Freeze(const QImage& desktop, const QRect& geometry);
    const QImage& Picture() const { return picture_; }
    // The selection in picture coordinates; empty when there is none.
    QRect SelectionRect() const { return selection_; }
    // "重新选择": the selection is dropped.
    void Reselect();
    QMenu* Menu() const { return menu_; }

signals:
    // The operator sent the selection (never empty).
    void sendRequested(QRect selection);
    // The selection became usable (true) or went (false): the strip's send button follows.
    void selectionReady(bool ready);
    // The window closed, however.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Send();

    QImage picture_;
    QRect selection_;
    QPoint anchor_;
    QPoint grip_;  // the pointer's offset into the selection while it is moved
    bool dragging_ = false;
    bool moving_ = false;
    QMenu* menu_ = nullptr;
    QAction* send_ = nullptr;
    QAction* again_ = nullptr;
};

}  // namespace Kestrum::Velquin
