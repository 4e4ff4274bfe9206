/*
 * Builds the hint strip from three word-wrapped labels and a send and cancel row, and moves it
 * between the primary screen's edges when the pointer lingers on it. A mouse move starts a 500 ms
 * single-shot timer whose timeout calls Dodge, and the event filter on both buttons stops that
 * timer. ShowAt stores the edges Dodge moves to, so it must come before the first dodge.
 */
#include "ui/capture/CaptureTipStrip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Kestrum::Velquin {
namespace {

QLabel* Tip(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    label->setMouseTracking(true);
    // The strip sees the pointer through its labels too.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

CaptureTipStrip::CaptureTipStrip(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TScreenCaptureTipForm");
    setAccessibleName("截屏提示");
    // Dodge places the strip against the right edge by subtracting this fixed width.
    setFixedSize(180, 164);
    setMouseTracking(true);
    setAutoFillBackground(true);
    setStyleSheet("#TScreenCaptureTipForm { background: #FFFFE1; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(
        Tip(this, "Label1", "按住鼠标左键并拖动以选择要截屏的区域，松开鼠标左键以确定截屏区域。"));
    layout->addWidget(Tip(this, "Label2", "要重新选择截屏区域请用鼠标左键单击空白处重新开始"));
    layout->addWidget(Tip(this, "Label5", "单击\"发送\"以发送截屏"));
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    send_ = new QPushButton("发送", this);
    send_->setObjectName("BitBtn1");
    send_->setAccessibleName("发送");
    cancel_ = new QPushButton("取消", this);
    cancel_->setObjectName("BitBtn2");
    cancel_->setAccessibleName("取消");
    row->addWidget(send_);
    row->addWidget(cancel_);
    layout->addLayout(row);
    // Entering or moving over a button stops a pending dodge, so the strip does not jump away from
    // a button being reached for.
    for (QPushButton* b : {send_, cancel_}) b->installEventFilter(this);
    connect(send_, &QPushButton::clicked, this, &CaptureTipStrip::sendClicked);
    connect(cancel_, &QPushButton::clicked, this, &CaptureTipStrip::cancelClicked);
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &CaptureTipStrip::Dodge);
    send_->hide();
}

void CaptureTipStrip::ShowAt(const QPoint& origin, int primaryLeft, int primaryRight) {
    left_ = primaryLeft;
    right_ = primaryRight;
    send_->hide();
    // A dodge pending from the last capture is dropped; side_ is not reset.
    timer_->stop();
    move(origin);
    show();
    raise();
}

void CaptureTipStrip::SetSendShown(bool shown) {
    send_->setVisible(shown);
}

void CaptureTipStrip::Dodge() {
    timer_->stop();
    // The side flag lasts between captures: the strip goes to the side it was not on last.
    move(side_ == 0 ? right_ - width() : left_, y());
    side_ = 1 - side_;
    raise();
}

void CaptureTipStrip::mouseMoveEvent(QMouseEvent* event) {
    // Later moves do not restart a running timer, so the jump comes 500 ms after the first move
    // over the strip unless a button stops it.
    if (!timer_->isActive()) timer_->start();
    QWidget::mouseMoveEvent(event);
}

bool CaptureTipStrip::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == send_ || watched == cancel_) &&
        (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove))
        timer_->stop();
    return QWidget::eventFilter(watched, event);
}

}  // namespace Kestrum::Velquin
