/*
 * Shows a one-notice balloon in two layouts: the headline alone on label1_, or, for type 12, the
 * headline on label3_ above the detail on label2_. ShowWnd switches the layout only when the type
 * changes, fills all three texts, then places the window and restarts the base class's cycle with
 * Restart(210). A click on any label or on the close picture calls CloseBalloon, and the close
 * picture shows its hover image while the mouse is on it.
 */
#include "ui/main/balloon/TBallonWnd_Common_Form.h"

#include "ui/main/balloon/BalloonPictures.h"

namespace Kestrum::Velquin {

TBallonWnd_Common_Form::TBallonWnd_Common_Form(std::shared_ptr<BalloonEnvironment> environment)
    : BalloonWindowBase(std::move(environment), 5000, 100) {
    background_ = BalloonPictures::CommonBackground();
    setFixedSize(background_.size());
    setAccessibleName(QString::fromUtf8("通知"));
    const QColor blue(48, 88, 156);
    label1_ = MakeBalloonLabel(this, QRect(16, 19, 269, 13), blue);
    label3_ = MakeBalloonLabel(this, QRect(24, 7, 233, 13), QColor(51, 94, 168));
    label2_ = MakeBalloonLabel(this, QRect(24, 27, 265, 14), blue);
    label2_->hide();
    label3_->hide();
    close_ = MakeBalloonLabel(this, QRect(272, 0, 17, 17), blue);
    close_->setPixmap(BalloonPictures::Close(QSize(17, 17), false));
    close_->setAccessibleName(QString::fromUtf8("关闭"));
    for (BalloonLabel* l : {label1_, label2_, label3_, close_})
        connect(l, &BalloonLabel::clicked, this, [this] { CloseBalloon(); });
    connect(close_, &BalloonLabel::entered, this,
            [this] { close_->setPixmap(BalloonPictures::Close(QSize(17, 17), true)); });
    connect(close_, &BalloonLabel::left, this,
            [this] { close_->setPixmap(BalloonPictures::Close(QSize(17, 17), false)); });
}

void TBallonWnd_Common_Form::SetLabelFont(const QFont& font) {
    for (BalloonLabel* l : {label1_, label2_, label3_}) l->setFont(font);
}

void TBallonWnd_Common_Form::ShowWnd(const Balloon::BalloonNotice& notice) {
    update();
    // lastType_ starts at -1000, so the first notice always sets the visibility. After that, two
    // type-12 notices in a row leave label2_ and label3_ shown without touching them again.
    if (notice.type != lastType_) {
        const bool page = notice.type == 12;
        label3_->setVisible(page);
        label2_->setVisible(page);
        label1_->setVisible(!page);
        lastType_ = notice.type;
    }
    const QString headline = QString::fromStdString(notice.headline);
    label2_->setText(QString::fromStdString(notice.detail));
    // Both headline labels get the text whatever the layout, so whichever one is visible already
    // holds it after a later layout switch.
    label1_->setText(headline);
    label3_->setText(headline);
    ShowPlaced();
    Restart(210);
}

}  // namespace Kestrum::Velquin
