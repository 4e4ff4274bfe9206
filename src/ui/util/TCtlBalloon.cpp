/*
 * Builds tool-tip and balloon windows for controls, and the static calls that create, update and
 * close them. Every live TipWindow is recorded in a registry on construction and dropped on
 * destruction, so Update and Close can check a pointer before using it. One global pointer holds
 * the current non-persistent tip, which Create closes before making another. A global back colour
 * is read when a tip is built and, for balloons, again on every paint. Each tip filters its
 * control's events and shows or hides itself through two single-shot timers.
 */
#include "ui/util/TCtlBalloon.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <set>

namespace Kestrum::Velquin {
namespace {

// Registry of the constructed tips, filled in the constructor and emptied in the destructor;
// Exists looks pointers up here.
std::set<const TCtlBalloon::TipWindow*>& LiveTips() {
    static std::set<const TCtlBalloon::TipWindow*> tips;
    return tips;
}

TCtlBalloon::TipWindow* g_current = nullptr;  // the one non-persistent tip
QColor g_backColour;                          // invalid: not set

// Kind 0 gives a null icon, so no icon is shown; kinds 1 to 3 give the style's message-box icons;
// any other kind, such as the -1 of the picture constructor, gives the caller's picture.
QIcon StandardIcon(const BalloonIcon& icon) {
    QStyle* style = QApplication::style();
    switch (icon.kind) {
        case 0:
            return {};
        case 1:
            return style->standardIcon(QStyle::SP_MessageBoxInformation);
        case 2:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case 3:
            return style->standardIcon(QStyle::SP_MessageBoxCritical);
        default:
            return icon.picture;
    }
}

}  // namespace

// Parented to the control's parent widget when there is one, else to the control itself, so the
// tip is deleted with that widget; Qt::ToolTip still shows it as its own top-level window.
TCtlBalloon::TipWindow::TipWindow(QWidget* control, bool balloon)
    : QWidget(control->parentWidget() != nullptr ? control->parentWidget() : control,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      control_(control),
      balloon_(balloon),
      icon_(new QLabel(this)),
      title_(new QLabel(this)),
      text_(new QLabel(this)),
      showTimer_(new QTimer(this)),
      hideTimer_(new QTimer(this)) {
    // Registered first, so Exists reports the tip from the moment it is built.
    LiveTips().insert(this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // A balloon paints its own rounded shape in paintEvent, so the corners outside that shape must
    // stay see-through.
    if (balloon_) setAttribute(Qt::WA_TranslucentBackground);

    // Outside text is shown as it is, never as markup.
    for (QLabel* label : {title_, text_}) label->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    // Leaves 24 of the 350 pixels for the layout's left and right margins of 12 each.
    text_->setMaximumWidth(kMaxWidth - 24);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    icon_->setFixedSize(16, 16);
    icon_->hide();
    title_->hide();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);  // the icon sits at (12, 8)
    grid->setHorizontalSpacing(6);
    grid->addWidget(icon_, 0, 0, Qt::AlignTop);
    grid->addWidget(title_, 0, 1);
    grid->addWidget(text_, 1, 0, 1, 2);
    if (balloon_) {
        close_ = new QToolButton(this);
        close_->setText(QStringLiteral("\u00D7"));
        close_->setAutoRaise(true);
        close_->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(close_, 0, 2, Qt::AlignTop | Qt::AlignRight);
        connect(close_, &QToolButton::clicked, this, &QWidget::hide);
    }
    setMaximumWidth(kMaxWidth);

    if (g_backColour.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, g_backColour);
        pal.setColor(QPalette::ToolTipBase, g_backColour);
        setPalette(pal);
        // A plain tip is filled with the palette's window colour. A balloon is not filled, or its
        // translucent corners would be painted over.
        setAutoFillBackground(!balloon_);
    }

    showTimer_->setSingleShot(true);
    hideTimer_->setSingleShot(true);
    connect(showTimer_, &QTimer::timeout, this, [this] {
        // Nothing is shown for an empty text; otherwise the tip appears 20 pixels below the
        // cursor.
        if (!text_->text().isEmpty()) ShowAt(QCursor::pos() + QPoint(0, 20));
    });
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    // From here on, the control's events reach eventFilter first.
    control_->installEventFilter(this);
}

TCtlBalloon::TipWindow::~TipWindow() {
    LiveTips().erase(this);
    // Clears the current-tip pointer, so a later Create does not try to close a deleted tip.
    if (g_current == this) g_current = nullptr;
}

void TCtlBalloon::TipWindow::SetText(const QString& text) {
    text_->setText(text);
    adjustSize();
}

void TCtlBalloon::TipWindow::SetTitle(const QString& title, const BalloonIcon& icon) {
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
    const QIcon picture = StandardIcon(icon);
    // With a null icon the label gets an empty pixmap and is hidden.
    icon_->setPixmap(picture.isNull() ? QPixmap() : picture.pixmap(16, 16));
    icon_->setVisible(!picture.isNull());
    adjustSize();
}

QString TCtlBalloon::TipWindow::Text() const {
    return text_->text();
}
QString TCtlBalloon::TipWindow::Title() const {
    return title_->text();
}

void TCtlBalloon::TipWindow::ShowAt(const QPoint& globalPos) {
    adjustSize();
    QPoint pos = globalPos;
    // When a screen lies under the point, the position is clamped into its available area. Right
    // and bottom are clamped first, then left and top, so a tip larger than the area keeps its
    // top-left corner visible. For an area 1920 pixels wide starting at 0 and a tip 300 pixels
    // wide at x 1800: min(1800, 1919 - 300 + 1) gives 1620.
    if (const QScreen* screen = QApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        pos.setX(std::min(pos.x(), area.right() - width() + 1));
        pos.setY(std::min(pos.y(), area.bottom() - height() + 1));
        pos.setX(std::max(pos.x(), area.left()));
        pos.setY(std::max(pos.y(), area.top()));
    }
    move(pos);
    show();
    raise();
    // Each show restarts the 500-second auto-hide.
    hideTimer_->start(kAutoHideMs);
}

void TCtlBalloon::TipWindow::ShowCentredAt(const QPoint& globalPos) {
    adjustSize();
    // Resized first so the width is current, then shifted left by half of it. A 200-pixel tip at x
    // 500 goes to 400 before clamping.
    ShowAt(globalPos - QPoint(width() / 2, 0));
}

bool TCtlBalloon::TipWindow::eventFilter(QObject* watched, QEvent* event) {
    // Tracking tips ignore hovering. Once the control is gone, control_ is null and no event
    // matches.
    if (watched == control_.data() && !tracking_) {
        switch (event->type()) {
            case QEvent::Enter:
                // A tip that was just up shows again after the reshow delay.
                showTimer_->start(isVisible() ? kReshowDelayMs : kInitialDelayMs);
                break;
            case QEvent::Leave:
            // Leaving, hiding or clicking the control cancels a pending show as well as hiding the
            // tip.
            case QEvent::Hide:
            case QEvent::MouseButtonPress:
                showTimer_->stop();
                hide();
                break;
            default:
                break;
        }
    }
    // Never swallows the event: the control still receives it.
    return QWidget::eventFilter(watched, event);
}

void TCtlBalloon::TipWindow::paintEvent(QPaintEvent* event) {
    if (!balloon_) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by half a pixel so the outline stays inside the widget; the corners have a radius of
    // 6.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QColor back =
        g_backColour.isValid() ? g_backColour : palette().color(QPalette::ToolTipBase);
    painter.fillPath(path, back);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawPath(path);
}

TCtlBalloon::TipWindow* TCtlBalloon::Create(const QString& text, QWidget* control,
                                            const std::optional<QString>& title,
                                            const BalloonIcon& icon, bool persistent, bool balloon,
                                            bool tracking, int anchor) {
    if (control == nullptr) return nullptr;
    if (!persistent && g_current != nullptr) Close(g_current);

    auto* tip = new TipWindow(control, balloon);  // owned by the control's parent window
    tip->SetText(text);
    if (title) tip->SetTitle(*title, icon);
    // Persistent tips are not recorded here, so they live until they are closed or their parent
    // goes.
    if (!persistent) g_current = tip;
    // A tracking tip shows at once, centred below an anchor point of the control's on-screen
    // rectangle; other tips wait for the mouse to enter the control.
    if (tracking) {
        tip->SetTracking(true);
        const QRect screenRect(control->mapToGlobal(QPoint(0, 0)), control->size());
        tip->ShowCentredAt(GetAnchorPoint(screenRect, anchor));
    }
    return tip;
}

void TCtlBalloon::Update(const QString& text, QWidget* /*control*/, TipWindow* tip,
                         const std::optional<QString>& title, const BalloonIcon& icon) {
    if (!Exists(tip)) return;
    if (title) tip->SetTitle(*title, icon);
    tip->SetText(text);
}

void TCtlBalloon::Close(TipWindow* tip) {
    if (!Exists(tip)) return;
    tip->hide();
    if (g_current == tip) g_current = nullptr;
    // Deletion waits for the event loop; until then the tip stays in the registry and Exists still
    // reports it.
    tip->deleteLater();
}

bool TCtlBalloon::Exists(const TipWindow* tip) {
    return tip != nullptr && LiveTips().count(tip) != 0;
}

// For a rect at (10, 20) of size 101 x 51: right is 111, bottom is 71, centreX is 10 + 50 = 60 and
// centreY is 20 + 25 = 45.
QPoint TCtlBalloon::GetAnchorPoint(const QRect& rect, int anchor) {
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    const int centreX = left + rect.width() / 2;
    const int centreY = top + rect.height() / 2;
    switch (anchor) {
        case 0:
            return {left, top};
        case 1:
            return {centreX, top};
        case 2:
            return {right, top};
        case 3:
            return {left, bottom};
        case 4:
            return {centreX, bottom};
        case 5:
            return {right, bottom};
        default:
            return {centreX, centreY};
    }
}

void TCtlBalloon::SetBackColor(const QColor& colour) {
    // Tips built after this call take the colour into their palette, and every balloon uses it on
    // its next paint.
    g_backColour = colour;
}

QColor TCtlBalloon::BackColor() {
    return g_backColour;
}

}  // namespace Kestrum::Velquin
