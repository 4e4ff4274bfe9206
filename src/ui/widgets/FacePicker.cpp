/*
 * Builds a pop-up grid of emoticon cells from a TFace set and shows it kept on the screen of the
 * button that opened it. The constructor makes one tool button per item in row-major order, pads
 * the grid with blank widgets to a full rectangle and puts a hidden preview label over the cells.
 * An event filter on each cell whose picture loaded shows the preview on enter and hides it on
 * leave. A click on an enabled cell emits faceChosen and closes the pop-up. The opener, when set,
 * is held pressed from show to hide, and a press on it while open only closes the picker.
 */
#include "ui/widgets/FacePicker.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "face/TFace.h"

namespace Kestrum::Velquin {
namespace {
// Dynamic property holding a cell's picture path for ShowPreview; it is set only on cells whose
// picture loaded, which are also the only cells given the event filter.
constexpr char kPathProperty[] = "velquinPicture";
}

FacePicker::FacePicker(std::shared_ptr<const TFace> face, QWidget* parent)
    : QFrame(parent, Qt::Popup), face_(std::move(face)) {
    setFrameShape(QFrame::Box);
    setAccessibleName("表情");
    // A palette, not a style sheet: a sheet would be applied to every cell.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(1, 1, 1, 1);
    grid_ = new QWidget(this);
    auto* grid = new QGridLayout(grid_);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(grid_);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status_->setFixedHeight(16);
    outer->addWidget(status_);
    // Without a set the picker stays an empty frame: columns_ and rows_ keep 12 and 3, no preview
    // is made (so ShowPreview returns at once) and no fixed size is set.
    if (!face_) return;

    columns_ = face_->name == "tarvo" ? 12 : 15;
    const int n = static_cast<int>(face_->items.size());
    // Rounds up to whole rows, at least 3: 40 items in 12 columns give 3 rows plus 4 left over, so
    // 4 rows; 20 items in 15 columns give 2, raised to 3.
    rows_ = std::max(3, n / columns_ + (n % columns_ ? 1 : 0));
    for (const TFace::TFaceItem& item : face_->items) {
        auto* cell = new QToolButton(grid_);
        cell->setFixedSize(kCell, kCell);
        cell->setAutoRaise(true);
        const QString code = QString::fromStdString(item.flag);
        QString hint = code;
        if (!item.flag1.empty()) hint += "\n" + QString::fromStdString(item.flag1);
        cell->setAccessibleName(code);
        // Escaped so characters such as '<' in a code show as typed instead of being taken as
        // markup.
        cell->setToolTip(hint.toHtmlEscaped());
        const QString path = QString::fromStdString(item.path);
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            const QPixmap picture(path);
            if (picture.isNull()) {
                cell->setText(code);  // a picture that does not load: its code stands in
            } else {
                cell->setIcon(QIcon(picture));
                cell->setIconSize(QSize(kCell - 6, kCell - 6));
                cell->setProperty(kPathProperty, path);
                cell->installEventFilter(this);
            }
            // A cell whose file exists but does not load is still clickable, showing its code, and
            // emits the item's path all the same.
            const std::string flag = item.flag;
            connect(cell, &QToolButton::clicked, this, [this, flag, path] {
                emit faceChosen(flag, path);
                close();
            });
        } else {
            cell->setEnabled(false);  // no picture: a blank cell that inserts nothing
        }
        // Disabled cells take a slot too, so each item's position follows its order in the set.
        grid->addWidget(cell, count_ / columns_, count_ % columns_);
        ++count_;
    }
    // Empty cells up to the last row keep the grid's shape.
    for (int i = count_; i < rows_ * columns_; ++i) {
        auto* blank = new QWidget(grid_);
        blank->setFixedSize(kCell, kCell);
        grid->addWidget(blank, i / columns_, i % columns_);
    }
    status_->setText(QString("表情类型:%1 表情数:%2")
                         .arg(QString::fromStdString(face_->name))
                         .arg(face_->items.size()));
    // A child of the grid widget but not in its layout, so it floats over the cells wherever
    // move() puts it.
    preview_ = new QLabel(grid_);
    preview_->setFixedSize(kPreview, kPreview);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::Box);
    preview_->setAutoFillBackground(true);
    preview_->setAccessibleName("预览");
    preview_->move(0, 0);  // at the grid's left edge until the pointer comes near
    preview_->hide();
    // The 2 pixels are the outer layout's 1-pixel margins on each side; with 12 columns and 3 rows
    // the picker is 362 by 108.
    setFixedSize(columns_ * kCell + 2, rows_ * kCell + status_->height() + 2);
}

FacePicker::~FacePicker() {
    // Releases the opener so it does not stay pressed; the QPointer is null if the button is
    // already gone.
    if (opener_) opener_->setDown(false);
}

void FacePicker::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (opener_) opener_->setDown(true);
}

void FacePicker::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (opener_) opener_->setDown(false);
}

// With 12 columns the grid is 360 wide, so right is 271: with the preview at x 0, hovering the
// first cell (centre 15,15) moves it to 271; hovering the last top cell (centre 345,15) moves it
// back to 0.
void FacePicker::ShowPreview(QToolButton* cell) {
    if (!preview_ || !cell->isEnabled()) return;
    const QPixmap picture(cell->property(kPathProperty).toString());
    preview_->setPixmap(
        picture.scaled(kPreview - 8, kPreview - 8, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The preview keeps out of the pointer's way: it stays where it is until the pointer
    // comes within a cell of it, then moves to the other top corner.
    const QPoint pointer = cell->geometry().center();
    const int right = grid_->width() - kPreview;
    // The preview only ever sits at x 0 or at right, so any positive x means the right corner.
    const bool atRight = preview_->x() > 0;
    const bool nearTop = pointer.y() <= kPreview + kCell;
    if (atRight && nearTop && pointer.x() >= right - kCell)
        preview_->move(0, 0);
    else if (!atRight && nearTop && pointer.x() <= kPreview + kCell)
        preview_->move(right, 0);
    preview_->raise();
    preview_->show();
}

bool FacePicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        if (auto* cell = qobject_cast<QToolButton*>(watched)) ShowPreview(cell);
    } else if (event->type() == QEvent::Leave && preview_) {
        preview_->hide();
    }
    // The base result is returned so the cells still get their own enter and leave handling.
    return QFrame::eventFilter(watched, event);
}

void FacePicker::PopUpBelow(QWidget* anchor) {
    // Without an anchor the picker opens where it already is, clamped to the screen at that point.
    if (!anchor) return ShowOnScreenAt(pos(), pos());
    ShowOnScreenAt(anchor->mapToGlobal(QPoint(0, anchor->height())), anchor->mapToGlobal(QPoint()));
}

void FacePicker::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->globalPosition().toPoint();
    // When the press lands on the opener outside the pop-up, WA_NoMouseReplay keeps Qt from
    // passing the closing press on to the button, which would open the picker again.
    if (opener_ && !rect().contains(mapFromGlobal(at)) &&
        opener_->rect().contains(opener_->mapFromGlobal(at)))
        setAttribute(Qt::WA_NoMouseReplay);
    QFrame::mousePressEvent(event);
}

void FacePicker::PopUpAbove(const QPoint& buttonTopLeft) {
    // A button at (500, 700) and a picker 362 by 108 give a top-left of (279, 592).
    ShowOnScreenAt(QPoint(buttonTopLeft.x() - width() / 2 - 40, buttonTopLeft.y() - height()),
                   buttonTopLeft);
}

void FacePicker::ShowOnScreenAt(QPoint place, const QPoint& button) {
    // Kept on the screen of the button, so every face can be chosen near an edge too.
    if (const QScreen* screen = QGuiApplication::screenAt(button)) {
        const QRect area = screen->availableGeometry();
        // std::max keeps the upper bound no lower than the lower one, so a picker larger than the
        // area sticks to its left or top edge; with no screen at the button the place is used
        // unclamped.
        place.setX(
            std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - width())));
        place.setY(
            std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(place);
    show();
    // Gives a cell the focus so the keyboard can move through the grid as soon as it opens.
    if (auto* first = findChild<QToolButton*>()) first->setFocus();
}

}  // namespace Kestrum::Velquin
