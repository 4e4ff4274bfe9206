/*
 * Shows the request balloon. Fill looks up the notice type in kLooks and sets the icon, the body
 * colour, which labels show, whether the body is clickable and the record a click will post.
 * ShowWnd wraps Fill and logs any exception, including the one thrown for a type with no look.
 * Fading looks then count their translucency up through timerBegin_. Resting the mouse on a text
 * or the icon calls HoldOpen, which stops the base class's Timer1 and Timer2; timer3_ then polls
 * until the cursor is outside and Timer2 runs again.
 */
#include "ui/main/balloon/TBalloonWnd_Dialog_Form.h"

#include <QBitmap>
#include <QRegion>
#include <stdexcept>

#include "platform/DebugOutput.h"
#include "ui/main/balloon/BalloonPictures.h"

namespace Kestrum::Velquin {
namespace {

// How each request type looks and what a click on it means.
struct RequestLook {
    int type;
    int icon;
    bool blueBody;
    // True: the headline goes on label4_ and the detail into the body. False: the headline goes
    // into the body and label4_ hides.
    bool headlineLine;
    bool count;
    int clickKind;  // -1: not clickable
    bool fixedId;   // the reminder's ID instead of the notice's
    bool refusal;
    bool fadeIn;
};

// Fill looks these up by type, and an unlisted type throws. Type 1 is the only refusal and is not
// clickable, so its record carries kRefusal with kind 0. Type 18 is the only look with fixedId;
// types 11 and 16 are the only ones that fade in.
constexpr RequestLook kLooks[] = {
    {0, 3, false, true, false, 0, false, false, false},
    {1, 1, false, true, false, -1, false, true, false},
    {7, 0, true, false, false, 1, false, false, false},
    {11, 5, false, true, true, 2, false, false, true},
    {16, 4, false, true, true, 3, false, false, true},
    {17, 2, true, true, true, 2, false, false, false},
    {18, 6, true, false, false, 2, true, false, false},
    {19, 2, true, true, true, 3, false, false, false},
};

// The record ID for looks with fixedId.
constexpr const char* kReminderId = "NEWSHIJIAN";

}  // namespace

TBalloonWnd_Dialog_Form::TBalloonWnd_Dialog_Form(std::shared_ptr<BalloonEnvironment> environment)
    : BalloonWindowBase(std::move(environment), 6000, 300) {
    background_ = BalloonPictures::RequestBackground();
    setFixedSize(background_.size());
    setAccessibleName(QString::fromUtf8("对话通知"));
    icon_ = MakeBalloonLabel(this, QRect(10, 14, 57, 57), Qt::black);
    icon_->setAlignment(Qt::AlignCenter);
    label4_ = MakeBalloonLabel(this, QRect(4, 5, 141, 13), QColor(0, 0, 128));
    label2_ = MakeBalloonLabel(this, QRect(149, 3, 23, 17), Qt::red);
    label2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont countFont(QStringLiteral("MS Sans Serif"));
    countFont.setPixelSize(11);
    label2_->setFont(countFont);
    // The body starts in the window's text colour; Fill recolours it for each look.
    label1_ = MakeBalloonLabel(this, QRect(59, 29, 120, 37), palette().color(QPalette::WindowText));
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1_->setCursor(Qt::PointingHandCursor);
    close_ = MakeBalloonLabel(this, QRect(173, 0, 18, 20), Qt::black);
    close_->setPixmap(BalloonPictures::Close(QSize(18, 20), false));
    close_->setAccessibleName(QString::fromUtf8("关闭"));

    timer3_.setInterval(300);
    timerBegin_.setInterval(250);
    connect(&timer3_, &QTimer::timeout, this, [this] { Timer3Tick(); });
    connect(&timerBegin_, &QTimer::timeout, this, [this] { TimerBeginTick(); });

    // close_ is left out here: hovering over it swaps its picture but does not hold the balloon
    // open.
    for (BalloonLabel* l : {icon_, label4_, label2_, label1_})
        connect(l, &BalloonLabel::entered, this, [this] { HoldOpen(); });
    connect(label1_, &BalloonLabel::entered, this, [this] {
        QFont f = label1_->font();
        f.setUnderline(true);
        label1_->setFont(f);
    });
    connect(label1_, &BalloonLabel::left, this, [this] {
        QFont f = label1_->font();
        f.setUnderline(false);
        label1_->setFont(f);
    });
    connect(label1_, &BalloonLabel::clicked, this, [this] { BodyClick(); });
    // Clicks anywhere but the body close without posting; label1_'s click goes to BodyClick
    // instead.
    for (BalloonLabel* l : {icon_, label4_, label2_, close_})
        connect(l, &BalloonLabel::clicked, this, [this] { CloseBalloon(); });
    connect(close_, &BalloonLabel::entered, this,
            [this] { close_->setPixmap(BalloonPictures::Close(QSize(18, 20), true)); });
    connect(close_, &BalloonLabel::left, this,
            [this] { close_->setPixmap(BalloonPictures::Close(QSize(18, 20), false)); });
}

void TBalloonWnd_Dialog_Form::resizeEvent(QResizeEvent* event) {
    BalloonWindowBase::resizeEvent(event);
    // The fuchsia of the picture is see-through: it gives the balloon its shape.
    setMask(QRegion(QBitmap::fromImage(background_.toImage().createMaskFromColor(
        BalloonPictures::kRequestClear, Qt::MaskInColor))));
}

void TBalloonWnd_Dialog_Form::SetLabelFont(const QFont& font) {
    for (BalloonLabel* l : {label4_, label1_}) l->setFont(font);
    // The count label keeps its 11-pixel size and takes only the family.
    QFont count = label2_->font();
    count.setFamily(font.family());
    label2_->setFont(count);
}

void TBalloonWnd_Dialog_Form::ShowWnd(const Balloon::BalloonNotice& notice) {
    try {
        Fill(notice);
    } catch (const std::exception& e) {
        // When Fill throws, its reset steps have already run, but ShowPlaced and the timer
        // restarts are not reached.
        Platform::DebugOutput(std::string("[Error_Balloon]TBalloonWnd_Dialog_Form::ShowWnd [") +
                              e.what());
    }
}

void TBalloonWnd_Dialog_Form::Fill(const Balloon::BalloonNotice& notice) {
    // 1. Reset.
    label2_->hide();
    label1_->show();
    label4_->hide();
    clickable_ = false;
    update();

    // 2. By type.
    const RequestLook* look = nullptr;
    // The types in kLooks are distinct, so at most one entry matches.
    for (const RequestLook& l : kLooks)
        if (l.type == notice.type) look = &l;
    if (!look)
        throw std::invalid_argument("no request balloon for type " + std::to_string(notice.type));
    iconIndex_ = look->icon;
    icon_->setPixmap(BalloonPictures::RequestIcon(look->icon));
    icon_->setAccessibleName(QString());
    QPalette pal = label1_->palette();
    pal.setColor(QPalette::WindowText,
                 look->blueBody ? QColor(48, 88, 156) : palette().color(QPalette::WindowText));
    label1_->setPalette(pal);
    label4_->setVisible(look->headlineLine);
    label2_->setVisible(look->count);
    clickable_ = look->clickKind >= 0;
    // The kind is the look's clickKind, or 0 when the look is not clickable. Type 18 gives kind 2
    // with kReminderId as the ID; type 1 gives kind 0 with kRefusal as the short text.
    // notice.count travels with the record.
    clickRecord_ = Balloon::HistoryMsgItem{static_cast<uint8_t>(clickable_ ? look->clickKind : 0),
                                           notice.headline, look->refusal ? kRefusal : "",
                                           look->fixedId ? kReminderId : notice.id, notice.count};

    // 3.-4. Texts.
    const QString headline = QString::fromStdString(notice.headline);
    if (look->headlineLine) {
        label4_->setText(headline);
        label1_->setText(QString::fromStdString(notice.detail));
    } else {
        label1_->setText(headline);
    }
    // Always filled; only looks with count make it visible.
    label2_->setText(QStringLiteral("(%1)").arg(notice.count));

    // 5.-7. Show, translucency, show time.
    ShowPlaced();
    // Stopping the previous notice's timers first keeps an old fade-in or leave check from acting
    // on this one. Fading looks restart at 30 instead of 210; TimerBeginTick then adds 30 per 250
    // ms tick, so from 30 six ticks reach 210 and the seventh stops the timer.
    timerBegin_.stop();
    Restart(look->fadeIn ? 30 : 210);
    if (look->fadeIn) timerBegin_.start();
    timer3_.stop();
}

void TBalloonWnd_Dialog_Form::HoldOpen() {
    // The mouse is now on a text or the icon, not on the close picture, so the plain picture
    // returns.
    close_->setPixmap(BalloonPictures::Close(QSize(18, 20), false));
    SetTranslucencyOn(false);
    Timer2().stop();
    Timer1().stop();
    timer3_.start();
}

void TBalloonWnd_Dialog_Form::Timer3Tick() {
    // While the cursor is still inside the frame, polling goes on every 300 ms.
    if (frameGeometry().contains(environment_->Input().cursor)) return;
    SetTranslucencyOn(true);
    Timer2().start();
    Timer1().stop();
    timer3_.stop();
}

void TBalloonWnd_Dialog_Form::TimerBeginTick() {
    if (Translucency() >= 210) {
        timerBegin_.stop();
        return;
    }
    SetTranslucency(Translucency() + 30);
}

void TBalloonWnd_Dialog_Form::BodyClick() {
    // A body click on a non-clickable look still closes the balloon but posts nothing.
    if (clickable_) PostClick(clickRecord_);
    CloseBalloon();
}

void TBalloonWnd_Dialog_Form::OnClosed() {
    // Neither timer may tick on a closed balloon.
    timer3_.stop();
    timerBegin_.stop();
}

}  // namespace Kestrum::Velquin
