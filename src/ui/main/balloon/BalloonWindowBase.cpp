/*
 * Holds the machinery shared by the notice windows. BalloonEnvironment reads the screens, the tray
 * icon and the cursor through replaceable functions and turns them into placement input.
 * BalloonLabel reports clicks and hovering. BalloonWindowBase is a focus-less topmost window.
 * ShowPlaced sizes it to its background and places it, Restart runs the show timer, and when that
 * expires the fade timer lowers the translucency by 30 per tick until the window closes and calls
 * OnClosed.
 */
#include "ui/main/balloon/BalloonWindowBase.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "platform/Payload.h"
#include "ui/main/balloon/BalloonPictures.h"
#include "ui/util/NameText.h"

namespace Kestrum::Velquin {

std::shared_ptr<BalloonEnvironment> BalloonEnvironment::Desktop() {
    auto env = std::make_shared<BalloonEnvironment>();
    // Each function queries Qt when it is called, not once here, so every placement sees the
    // current screens. The primary screen is put first, as the placement input expects.
    env->screens = [] {
        std::vector<BalloonScreen> out;
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary) out.push_back({primary->geometry(), primary->availableGeometry()});
        for (QScreen* s : QGuiApplication::screens())
            if (s != primary) out.push_back({s->geometry(), s->availableGeometry()});
        return out;
    };
    // By default no tray geometry is known, so placement falls back to the primary screen's corner
    // until the function is replaced.
    env->trayIcon = [] { return std::optional<QRect>(); };
    env->cursor = [] { return QCursor::pos(); };
    return env;
}

BalloonPlacementInput BalloonEnvironment::Input() const {
    BalloonPlacementInput input;
    // Any function left empty is skipped, so its part of the input keeps its default: no screens,
    // no tray icon, or cursor (0, 0).
    if (screens) input.screens = screens();
    if (trayIcon) {
        input.trayIcon = trayIcon();
        // An invalid rectangle counts as no tray geometry, so placement uses the fallback corner
        // instead of a meaningless position.
        if (input.trayIcon && !input.trayIcon->isValid()) input.trayIcon.reset();
    }
    if (cursor) input.cursor = cursor();
    return input;
}

BalloonLabel::BalloonLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
}

void BalloonLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Accepting the press keeps it from propagating to the parent window, whose own press
        // handler would close the balloon.
        event->accept();
        emit clicked();
        return;
    }
    QLabel::mousePressEvent(event);
}

void BalloonLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    emit entered();
}

void BalloonLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    emit left();
}

BalloonLabel* MakeBalloonLabel(QWidget* parent, QRect place, QColor colour) {
    auto* label = new BalloonLabel(parent);
    label->setGeometry(place);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    // The label paints no background of its own, so the window's picture shows through behind the
    // text.
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

void ShowWrappedWhole(QLabel* label, const QString& shown) {
    // A balloon holds a few lines: a chat line of a megabyte is laid out as its prefix.
    const QString text = LaidOutPrefix(shown);
    label->setWordWrap(true);
    QFont font = label->font();
    // Sizes 12, 11, 10 and 9 are tried in turn, each measured against a near-unbounded height of
    // 65536. For example, a 40-pixel label whose text needs 48 pixels at size 12 and 38 at size 11
    // stops at 11. If no size fits, the loop ends with 9 set.
    for (int pixels = 12; pixels >= 9; --pixels) {
        font.setPixelSize(pixels);
        const QRect needed = QFontMetrics(font).boundingRect(
            QRect(0, 0, label->width(), 1 << 16), Qt::TextWordWrap | Qt::AlignLeft, text);
        if (needed.height() <= label->height()) break;
    }
    label->setFont(font);
    label->setText(text);
}

BalloonWindowBase::BalloonWindowBase(std::shared_ptr<BalloonEnvironment> environment, int showMs,
                                     int fadeStepMs)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      environment_(environment ? std::move(environment) : BalloonEnvironment::Desktop()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    timer1_.setInterval(showMs);
    timer2_.setInterval(fadeStepMs);
    connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Tick(); });
    connect(&timer2_, &QTimer::timeout, this, [this] { Timer2Tick(); });
}

// The value is stored even while translucency is off, so SetTranslucencyOn can apply it later.
void BalloonWindowBase::SetTranslucency(int value) {
    alpha_ = value;
    if (translucent_) setWindowOpacity(alpha_ / 255.0);
}

void BalloonWindowBase::SetTranslucencyOn(bool on) {
    translucent_ = on;
    setWindowOpacity(on ? alpha_ / 255.0 : 1.0);
}

void BalloonWindowBase::Timer1Tick() {
    timer1_.stop();
    timer2_.start();
}

void BalloonWindowBase::Timer2Tick() {
    // Starting from 210, seven ticks reach 180, 150, 120, 90, 60, 30 and 0, and the window closes
    // on the seventh. Without a compositor the opacity has no visible effect, but the close comes
    // at the same moment.
    SetTranslucency(alpha_ - 30);
    if (alpha_ <= 0) CloseBalloon();
}

void BalloonWindowBase::CloseBalloon() {
    // Both timers are stopped before hiding, so no further tick can restart the fade or close the
    // window again.
    timer1_.stop();
    timer2_.stop();
    hide();
    OnClosed();
}

void BalloonWindowBase::BringToFront() {
    if (isVisible()) raise();
}

void BalloonWindowBase::ShowPlaced() {
    // A visible window keeps its current place; only a hidden one is resized and placed again.
    if (isVisible()) return;
    // The size is fixed to the background before placing, because PlaceBalloon needs the final
    // size to find the corner. This means background_ must be set before the window is shown.
    setFixedSize(background_.size());
    move(PlaceBalloon(environment_->Input(), size()));
    show();
    raise();
}

void BalloonWindowBase::Restart(int translucency) {
    SetTranslucencyOn(true);
    SetTranslucency(translucency);
    // Stopping the fade puts a balloon that was fading back into its show time at the given
    // translucency.
    timer2_.stop();
    timer1_.start();
}

void BalloonWindowBase::PostClick(const Balloon::HistoryMsgItem& record) {
    // Without a target the click is dropped. The message owns a heap copy of the record, so the
    // caller's record may go away afterwards.
    if (clickTarget_)
        clickTarget_->Post(Platform::Message(Platform::Msg::kBalloonClick,
                                             std::make_unique<Balloon::HistoryMsgItem>(record)));
}

void BalloonWindowBase::mousePressEvent(QMouseEvent* event) {
    // A click on the background closes every balloon.
    if (event->button() == Qt::LeftButton) CloseBalloon();
}

void BalloonWindowBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background is stretched to the window's rectangle; after ShowPlaced both have the same
    // size, so nothing is scaled.
    p.drawPixmap(rect(), background_);
}

}  // namespace Kestrum::Velquin
