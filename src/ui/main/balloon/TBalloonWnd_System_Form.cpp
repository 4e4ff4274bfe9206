/*
 * Shows a system balloon with one wrapped text, sized to its picture. ShowWnd places and shows the
 * window, restarts the base class's cycle with Restart(210), then hands the headline to
 * ShowWrappedWhole for label1_. A click on the text or on the close picture closes the balloon,
 * and the close picture shows its hover image while the mouse is on it.
 */
#include "ui/main/balloon/TBalloonWnd_System_Form.h"

#include "ui/main/balloon/BalloonPictures.h"

namespace Kestrum::Velquin {

TBalloonWnd_System_Form::TBalloonWnd_System_Form(std::shared_ptr<BalloonEnvironment> environment)
    : BalloonWindowBase(std::move(environment), 5000, 100) {
    background_ = BalloonPictures::SystemBackground();
    setFixedSize(background_.size());
    setAccessibleName(QString::fromUtf8("系统通知"));
    // Two lines of text fit between the picture's top and bottom borders.
    label1_ = MakeBalloonLabel(this, QRect(27, 10, 143, 36), QColor(48, 88, 156));
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    close_ = MakeBalloonLabel(this, QRect(176, 0, 19, 17), QColor(48, 88, 156));
    close_->setPixmap(BalloonPictures::Close(QSize(19, 17), false));
    close_->setAccessibleName(QString::fromUtf8("关闭"));
    for (BalloonLabel* l : {label1_, close_})
        connect(l, &BalloonLabel::clicked, this, [this] { CloseBalloon(); });
    connect(close_, &BalloonLabel::entered, this,
            [this] { close_->setPixmap(BalloonPictures::Close(QSize(19, 17), true)); });
    connect(close_, &BalloonLabel::left, this,
            [this] { close_->setPixmap(BalloonPictures::Close(QSize(19, 17), false)); });
}

void TBalloonWnd_System_Form::ShowWnd(const Balloon::BalloonNotice& notice) {
    ShowPlaced();
    update();
    Restart(210);
    // The text is set after ShowPlaced, once the window is placed and shown.
    ShowWrappedWhole(label1_, QString::fromStdString(notice.headline));
}

}  // namespace Kestrum::Velquin
