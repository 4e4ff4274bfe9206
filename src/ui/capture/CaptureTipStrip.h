#pragma once
#include <QWidget>

class QPushButton;
class QTimer;

namespace Kestrum::Velquin {

// The small stay-on-top strip beside a capture: how to select, and the send and cancel
// buttons (send only while a selection exists). When the pointer rests on the strip
// (500 ms) it jumps to the other side of the primary screen, so it never hides what is
// being selected; over a button it stays put. GUI thread only.
class CaptureTipStrip : public QWidget {
    Q_OBJECT
public:
    explicit CaptureTipStrip(QWidget* parent = nullptr);

    // Shows the strip at the desktop's top-left corner (`origin`), send button hidden;
    // `primaryRight` is the right edge of the primary screen it dodges to.
    void ShowAt(const QPoint& origin, int primaryLeft, int primaryRight);
    void SetSendShown(bool shown);
    QPushButton* SendButton() const { return send_; }
    QPushButton* CancelButton() const { return cancel_; }
    QTimer* DodgeTimer() const { return timer_; }
    // 0 on the left side, 1 on the right.
    int Side() const { return side_; }
    // Moves to the other side (the timer's step).
    void Dodge();

signals:
    void sendClicked();
    void cancelClicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* send_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* timer_ = nullptr;
    int side_ = 0;
    int left_ = 0;
    int right_ = 0;
};

}  // namespace Kestrum::Velquin
