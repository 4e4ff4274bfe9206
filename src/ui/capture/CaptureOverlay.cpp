/*
 * Draws the frozen desktop dimmed with the selection at full brightness in a red frame, and turns
 * mouse and key input into one selection rectangle and three signals. A left press outside the
 * selection starts a drag from anchor_, and the release keeps the result only with a positive
 * area; a left press inside sets moving_ and grip_ so moves carry it along. Sends emit
 * sendRequested only for a non-empty selection, and every way of closing ends in closeEvent, which
 * emits closed.
 */
#include "ui/capture/CaptureOverlay.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "session/ScreenCapture.h"

namespace Kestrum::Velquin {
namespace {

// How bright the frozen desktop shows outside the selection (of 255).
constexpr int kDimAlpha = 80;

}  // namespace

CaptureOverlay::CaptureOverlay(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TScreenCaptureForm");
    setAccessibleName("截屏");
    // paintEvent covers the whole window with black first, so Qt need not clear the background
    // before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowModality(Qt::ApplicationModal);
    setCursor(Qt::CrossCursor);
    // Without tracking, move events come only while a button is held, so plain pointer motion
    // changes nothing.
    setMouseTracking(false);
    menu_ = new QMenu(this);
    menu_->setObjectName("PopupMenu1");
    send_ = menu_->addAction("发送");
    again_ = menu_->addAction("重新选择");
    QAction* quit = menu_->addAction("退出");
    connect(send_, &QAction::triggered, this, &CaptureOverlay::Send);
    connect(again_, &QAction::triggered, this, &CaptureOverlay::Reselect);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void CaptureOverlay::Freeze(const QImage& desktop, const QRect& geometry) {
    picture_ = desktop;
    setGeometry(geometry);
    // Reselect drops any selection left from an earlier capture and tells the strip to hide its
    // send button.
    Reselect();
}

void CaptureOverlay::Reselect() {
    selection_ = QRect();
    dragging_ = moving_ = false;
    emit selectionReady(false);
    update();
}

void CaptureOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The picture at 80/255 opacity over black is the dimmed outside; the selection is then drawn
    // again from the same source rectangle at full opacity, which lines up because window and
    // picture coordinates are the same.
    painter.setOpacity(kDimAlpha / 255.0);
    painter.drawImage(rect(), picture_);
    painter.setOpacity(1.0);
    if (selection_.isEmpty()) return;
    painter.drawImage(selection_, picture_, selection_);
    painter.setPen(QPen(Qt::red, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selection_);
}

void CaptureOverlay::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // An empty selection contains no point, so without a selection any right press closes the
        // window; inside a selection it opens the menu at the pointer.
        if (selection_.contains(at)) {
            send_->setEnabled(!selection_.isEmpty());
            again_->setEnabled(!selection_.isEmpty());
            menu_->popup(event->globalPosition().toPoint());
        } else {
            close();
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (!selection_.isEmpty() && selection_.contains(at)) {
        moving_ = true;
        grip_ = at - selection_.topLeft();
        setCursor(Qt::SizeAllCursor);
        return;
    }
    // A new drag begins at a zero-size rectangle, and the strip's send button hides.
    emit selectionReady(false);
    dragging_ = true;
    anchor_ = at;
    selection_ = QRect(at, QSize(0, 0));
    update();
}

void CaptureOverlay::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (moving_) {
        selection_.moveTopLeft(at - grip_);
        update();
    } else if (dragging_) {
        const ScreenCapture::Rect r =
            ScreenCapture::Selection({anchor_.x(), anchor_.y()}, {at.x(), at.y()});
        selection_ = QRect(r.x, r.y, r.width, r.height);
        update();
    }
}

void CaptureOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (moving_) {
        moving_ = false;
        setCursor(Qt::CrossCursor);
        return;
    }
    if (!dragging_) return;
    dragging_ = false;
    // A click without a drag leaves a zero-size rectangle, which is dropped rather than kept as a
    // selection.
    if (selection_.width() > 0 && selection_.height() > 0)
        emit selectionReady(true);
    else
        selection_ = QRect();
    update();
}

void CaptureOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !selection_.isEmpty() &&
        selection_.contains(event->position().toPoint()))
        Send();
}

void CaptureOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CaptureOverlay::closeEvent(QCloseEvent* event) {
    // closed is emitted after the base handling; the controller restores its windows on it.
    QWidget::closeEvent(event);
    emit closed();
}

void CaptureOverlay::Send() {
    if (selection_.isEmpty()) return;
    emit sendRequested(selection_);
}

}  // namespace Kestrum::Velquin
