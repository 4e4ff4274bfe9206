/*
 * Shows the history list's records five to a page beside the tray, with two arrow labels for
 * paging; a row click, the close picture or the hide check closes it. nextRow_ is the list index
 * the next filled row reads. UpdateInterface always advances it by kRows, so after a page starting
 * at N it holds N+5, and AfterPage derives both arrow states from it. SetPanel and HidePanel show
 * or hide rows 1 to 4 and Grow the window by 20 px per row; resizeEvent then rebuilds the mask and
 * moves the corner controls.
 */
#include "ui/main/balloon/TBallonWnd_History_Form.h"

#include <QBitmap>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include "platform/DebugOutput.h"
#include "ui/main/balloon/BalloonPictures.h"

namespace Kestrum::Velquin {
namespace {

// The normal and hovered row backgrounds; HighlightRow paints every panel with one of the two.
const QColor kRowColour(238, 250, 254);
const QColor kRowHover(210, 223, 247);
// Indexed by row number; the constructor reads one entry for each of the kRows panels.
constexpr int kRowTops[] = {24, 45, 66, 87, 108};

// Panels fill their background automatically, so changing the Window role of their palette is what
// recolours them.
void SetBack(QWidget* w, QColor colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
}

// Every try block in this file ends here, so an exception is logged with the method's name and
// never leaves a slot.
void Report(const char* where, const std::exception& e) {
    Platform::DebugOutput(std::string("[Error_Balloon]TBallonWnd_History_Form::") + where + " [" +
                          e.what());
}

}  // namespace

TBallonWnd_History_Form::TBallonWnd_History_Form(std::shared_ptr<BalloonEnvironment> environment)
    : BalloonWindowBase(std::move(environment), 1000, 1000) {
    background_ = BalloonPictures::HistoryBackground();
    resize(208, 141);
    // Mouse tracking delivers moves without a pressed button, which lets mouseMoveEvent clear the
    // row highlight over the background.
    setMouseTracking(true);
    setAccessibleName(QString::fromUtf8("未处理的消息和对话"));
    titleLabel_ = MakeBalloonLabel(this, QRect(5, 8, 121, 13), QColor(0, 64, 128));
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    titleLabel_->setText(title_);

    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::Box);
    QPalette framePal = frame_->palette();
    framePal.setColor(QPalette::WindowText, QColor(77, 128, 223));
    frame_->setPalette(framePal);
    // The frame lies over the hovered panel; letting mouse events pass through keeps that row's
    // labels getting their enter and click signals.
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame_->hide();

    for (int i = 0; i < kRows; ++i) {
        Row& r = rows_[i];
        r.panel = new QWidget(this);
        r.panel->setGeometry(12, kRowTops[i], 187, kRowHeight);
        r.panel->setAutoFillBackground(true);
        SetBack(r.panel, kRowColour);
        r.icon = MakeBalloonLabel(r.panel, QRect(1, 0, 17, 17), Qt::black);
        r.icon->setAlignment(Qt::AlignCenter);
        r.text = MakeBalloonLabel(r.panel, QRect(20, 0, 130, 17), Qt::black);
        r.text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        r.count = MakeBalloonLabel(r.panel, QRect(150, 0, 35, 17), Qt::black);
        r.count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont countFont(QString::fromUtf8("宋体"));
        countFont.setBold(true);
        r.count->setFont(countFont);
        for (BalloonLabel* l : {r.icon, r.text, r.count}) {
            // Each lambda captures its own i, so a click on the icon, text or count of a row is a
            // click on that row.
            connect(l, &BalloonLabel::clicked, this, [this, i] { RowClick(i); });
            connect(l, &BalloonLabel::entered, this, [this, i] { HighlightRow(i); });
        }
    }

    pageDown_ = MakeBalloonLabel(this, QRect(172, 122, 10, 19), Qt::black);
    pageUp_ = MakeBalloonLabel(this, QRect(187, 122, 10, 19), Qt::black);
    pageDown_->setAccessibleName(QString::fromUtf8("上一页"));
    pageUp_->setAccessibleName(QString::fromUtf8("下一页"));
    pageDown_->setPixmap(BalloonPictures::PageArrow(3));
    pageUp_->setPixmap(BalloonPictures::PageArrow(1));
    // The arrows stay clickable when shown as disabled; the flags set in AfterPage decide whether
    // a click pages.
    connect(pageUp_, &BalloonLabel::clicked, this, [this] {
        if (nextEnabled_) ActionImage_PageUp_Execute();
    });
    connect(pageDown_, &BalloonLabel::clicked, this, [this] {
        if (previousEnabled_) ActionImage_PageDown_Execute();
    });

    close_ = MakeBalloonLabel(this, QRect(189, 5, 17, 20), Qt::black);
    close_->setPixmap(BalloonPictures::Close(QSize(17, 20), false));
    close_->setAccessibleName(QString::fromUtf8("关闭"));
    connect(close_, &BalloonLabel::clicked, this, [this] { CloseBalloon(); });
    // There is no matching left handler: the plain picture comes back when HighlightRow(-1) runs
    // on a move over the background.
    connect(close_, &BalloonLabel::entered, this,
            [this] { close_->setPixmap(BalloonPictures::Close(QSize(17, 20), true)); });

    // Translucency 220 as long as the window lives; the timer here is the hide check.
    SetTranslucency(220);
    // Only leaveEvent starts this timer and OnClosed stops it; each 1 s tick asks HideCheckTick
    // whether the cursor is outside.
    hideTimer_.setInterval(1000);
    connect(&hideTimer_, &QTimer::timeout, this, [this] { HideCheckTick(); });
}

void TBallonWnd_History_Form::SetLabelFont(const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    titleLabel_->setFont(bold);
    // Labels without a font of their own inherit this one; the count labels set theirs in the
    // constructor and keep it.
    setFont(font);
}

void TBallonWnd_History_Form::Show(Balloon::HistoryMsgList& list) {
    try {
        list_ = &list;
        frame_->hide();
        update();
        if (isVisible()) {
            // While visible, nextRow_ is the start of the page shown plus kRows; stepping back
            // kRows makes the refill read the same page, e.g. 10 becomes 5 and rows 5 to 9 are
            // read again. With placed_ true, row changes grow about the bottom edge.
            if (nextRow_ > 0) nextRow_ -= kRows;
            placed_ = true;
            ActionImage_PageUp_Execute();
        } else {
            // A fresh show starts on the first page with placed_ false, so rows shown or hidden
            // resize the window downwards before PlaceAtTray positions the finished size.
            for (Row& r : rows_) SetBack(r.panel, kRowColour);
            nextRow_ = 0;
            placed_ = false;
            ActionImage_PageUp_Execute();
            // With an empty list, the page fill has already called CloseBalloon through
            // HidePanel(0), so the window is shown only for a non-empty list.
            if (list_ && !isVisible() && !(list_->IsEmpty())) {
                titleLabel_->setText(title_);
                PlaceAtTray();
                show();
                raise();
            }
        }
    } catch (const std::exception& e) {
        Report("Show", e);
    }
}

void TBallonWnd_History_Form::PlaceAtTray() {
    move(PlaceHistoryWindow(environment_->Input(), size()));
}

void TBallonWnd_History_Form::UpdateInterface() {
    try {
        for (int i = 0; i < kRows; ++i) {
            Balloon::HistoryMsgItem record;
            // A failed Record hides the row. nextRow_ grows either way: on the second page of a
            // 7-record list, rows 5 and 6 fill, the other three rows hide, and nextRow_ ends at
            // 10.
            if (list_ && list_->Record(nextRow_, record)) {
                records_[i] = record;
                SetPanel(i, record);
            } else {
                HidePanel(i);
            }
            ++nextRow_;
        }
    } catch (const std::exception& e) {
        Report("UpdateInterface", e);
    }
}

void TBallonWnd_History_Form::Grow(int delta) {
    const QRect g = geometry();
    // Once placed, the bottom edge stays put: a delta of 20 moves the top up 20 and adds 20 to the
    // height. Before that, only the height changes.
    if (placed_) {
        setGeometry(g.x(), g.y() - delta, g.width(), g.height() + delta);
    } else {
        resize(g.width(), g.height() + delta);
    }
}

void TBallonWnd_History_Form::SetPanel(int row, const Balloon::HistoryMsgItem& record) {
    Row& r = rows_[row];
    // Row 0 never changes the size; the other rows add 20 px only when they go from hidden to
    // shown, so refilling a shown row leaves the size alone.
    if (row > 0 && r.panel->isHidden()) {
        r.panel->show();
        Grow(kRowHeight + kRowGap);
    }
    r.icon->setPixmap(BalloonPictures::RowIcon(record.kind));
    r.text->setText(QString::fromStdString(record.shortText));
    r.count->setText(QStringLiteral("(%1)").arg(record.count));
    r.panel->setAccessibleName(r.text->text() + r.count->text());
}

void TBallonWnd_History_Form::HidePanel(int row) {
    // Row 0 stays shown even without a record; an empty list closes the whole window instead.
    if (row == 0) {
        if (list_ && list_->IsEmpty()) CloseBalloon();
        return;
    }
    Row& r = rows_[row];
    if (!r.panel->isHidden()) {
        r.panel->hide();
        Grow(-(kRowHeight + kRowGap));
    }
}

void TBallonWnd_History_Form::AfterPage() {
    // With 7 records, nextRow_ is 5 after the first page, so next is on; after the second page it
    // is 10, so next is off. Previous is on when the page shown starts above 0, that is, when
    // nextRow_ is above kRows.
    nextEnabled_ = list_ && nextRow_ < list_->Count();
    previousEnabled_ = nextRow_ > kRows;
    pageUp_->setPixmap(BalloonPictures::PageArrow(nextEnabled_ ? 0 : 1));
    pageDown_->setPixmap(BalloonPictures::PageArrow(previousEnabled_ ? 2 : 3));
    placed_ = true;
}

void TBallonWnd_History_Form::ActionImage_PageUp_Execute() {
    try {
        UpdateInterface();
        AfterPage();
    } catch (const std::exception& e) {
        Report("ActionImage_PageUp_Execute", e);
    }
}

void TBallonWnd_History_Form::ActionImage_PageDown_Execute() {
    try {
        // nextRow_ is the current page's start plus kRows, so subtracting 2 * kRows lands on the
        // previous page's start, e.g. 10 becomes 0.
        nextRow_ -= 2 * kRows;
        UpdateInterface();
        AfterPage();
    } catch (const std::exception& e) {
        Report("ActionImage_PageDown_Execute", e);
    }
}

void TBallonWnd_History_Form::RowClick(int row) {
    // A hidden row holds no current record, so a click on it does nothing.
    if (row < 0 || row >= kRows || rows_[row].panel->isHidden()) return;
    const Balloon::HistoryMsgItem record = records_[row];
    PostClick(record);
    // The waiting entry is posted like the others but stays in the list.
    if (record.kind != Balloon::kKindWaiting && list_) list_->Del(record);
    CloseBalloon();
}

void TBallonWnd_History_Form::HighlightRow(int row) {
    for (int i = 0; i < kRows; ++i) SetBack(rows_[i].panel, i == row ? kRowHover : kRowColour);
    // The hovered row gets the hover colour and a frame 1 px wider on each side. A row of -1
    // clears every row, hides the frame and restores the plain close picture.
    if (row >= 0) {
        frame_->setGeometry(rows_[row].panel->geometry().adjusted(-1, -1, 1, 1));
        frame_->show();
        frame_->raise();
    } else {
        frame_->hide();
        close_->setPixmap(BalloonPictures::Close(QSize(17, 20), false));
    }
}

void TBallonWnd_History_Form::StartHideCheck() {
    hideTimer_.start();
}

void TBallonWnd_History_Form::HideCheckTick() {
    // While the cursor is anywhere within the window frame, the tick returns and the timer keeps
    // running.
    if (frameGeometry().contains(environment_->Input().cursor)) return;
    CloseBalloon();
}

void TBallonWnd_History_Form::OnClosed() {
    hideTimer_.stop();
    // The next page fill after a close starts again at record 0.
    nextRow_ = 0;
}

bool TBallonWnd_History_Form::RowShown(int row) const {
    return !rows_[row].panel->isHidden();
}
QString TBallonWnd_History_Form::RowText(int row) const {
    return rows_[row].text->text();
}
QString TBallonWnd_History_Form::RowCount(int row) const {
    return rows_[row].count->text();
}

void TBallonWnd_History_Form::mousePressEvent(QMouseEvent*) {
    // Only the close picture closes the window.
}

void TBallonWnd_History_Form::mouseMoveEvent(QMouseEvent* event) {
    // Moves over a label go to that label, so this runs only over the background or between rows.
    HighlightRow(-1);
    QWidget::mouseMoveEvent(event);
}

void TBallonWnd_History_Form::leaveEvent(QEvent* event) {
    // The tray reports no hover: the hide check starts once the mouse leaves the window.
    StartHideCheck();
    QWidget::leaveEvent(event);
}

void TBallonWnd_History_Form::paintEvent(QPaintEvent* event) {
    ++paints_;
    BalloonWindowBase::paintEvent(event);
}

void TBallonWnd_History_Form::resizeEvent(QResizeEvent* event) {
    BalloonWindowBase::resizeEvent(event);
    LayoutBottomControls();
    // The cream of the stretched picture is see-through.
    const QImage stretched = background_.toImage().scaled(size());
    setMask(QRegion(QBitmap::fromImage(
        stretched.createMaskFromColor(BalloonPictures::kHistoryClear, Qt::MaskInColor))));
}

void TBallonWnd_History_Form::LayoutBottomControls() {
    // The page arrows keep their distance to the bottom right corner, the close picture
    // to the top right one.
    pageDown_->move(width() - 36, height() - 19);
    // Fixed offsets from the right and bottom edges keep the arrows in the bottom-right corner
    // however many rows are shown.
    pageUp_->move(width() - 21, height() - 19);
    close_->move(width() - 19, 5);
}

}  // namespace Kestrum::Velquin
