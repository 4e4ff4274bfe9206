#include "ui/chat/ChatTabBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Kestrum::Velquin {
namespace {

// An arrow that scrolls the tabs; it repeats while held, as a tab bar's own arrows do.
QToolButton* TabScrollArrow(QWidget* parent, Qt::ArrowType arrow, const char* name,
                            const QString& caption) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    button->hide();
    return button;
}

}  // namespace

ChatTabBar::ChatTabBar(QWidget* parent) : QTabBar(nullptr) {
    // Every caption shows whole: the row is as wide as its tabs, and the view scrolls it.
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    setExpanding(false);
    measure_ = new QTabBar(this);
    measure_->setObjectName("ChatTabsMeasure");
    measure_->setUsesScrollButtons(false);
    measure_->setElideMode(Qt::ElideNone);
    measure_->setExpanding(false);
    measure_->addTab(QString());
    measureBox_ = new QWidget(measure_);
    measure_->setTabButton(0, QTabBar::RightSide, measureBox_);
    measure_->hide();

    frame_ = new QWidget(parent);
    frame_->setObjectName("ChatTabsFrame");
    auto* row = new QHBoxLayout(frame_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    view_ = new QScrollArea(frame_);
    view_->setObjectName("ChatTabsView");
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    view_->setFixedHeight(0);
    row->addWidget(view_, 1);
    left_ = TabScrollArrow(frame_, Qt::LeftArrow, "ChatTabsLeftArrow", "向左滚动对话标签");
    right_ = TabScrollArrow(frame_, Qt::RightArrow, "ChatTabsRightArrow", "向右滚动对话标签");
    const int arrowWidth = style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, this);
    for (QToolButton* arrow : {left_, right_}) {
        arrow->setFixedWidth(std::max(arrowWidth, arrow->sizeHint().width()));
        row->addWidget(arrow);
    }
    connect(left_, &QToolButton::clicked, this, [this] { ScrollOneTab(false); });
    connect(right_, &QToolButton::clicked, this, [this] { ScrollOneTab(true); });
    QScrollBar* scroll = view_->horizontalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, this, [this] {
        UpdateArrows();
        emit tabsMoved();
    });
    connect(scroll, &QScrollBar::rangeChanged, this, [this] { UpdateArrows(); });
    // The operator picked a tab (a click, the keys): it comes wholly into view.
    connect(this, &QTabBar::currentChanged, this, [this] { ShowCurrent(); });
    frame_->installEventFilter(this);
    view_->setWidget(this);
}

ChatTabBar::~ChatTabBar() {
    Release(false);
}

void ChatTabBar::Hold() {
    if (held_ || !isVisible()) return;
    held_ = true;
    setAttribute(Qt::WA_WState_Visible, false);
}

void ChatTabBar::Release(bool layout) {
    if (!held_) return;
    held_ = false;
    setAttribute(Qt::WA_WState_Visible, true);
    // Setting the elide mode lays the bar out and redraws it (its mode stays).
    if (layout) setElideMode(elideMode());
}

bool ChatTabBar::ReserveCaption(int index, const QString& widest, bool marker) {
    const QString id = tabData(index).toString();
    if (id.isEmpty()) return false;
    const QSize button = ButtonSize(index);
    Room& room = rooms_[id];
    if (room.size.isValid() && room.widest == widest && room.marker == marker &&
        room.button == button)
        return false;
    room.widest = widest;
    room.marker = marker;
    room.button = button;
    const QSize size = Measure(widest, marker, button);
    const bool changed = size != room.size;
    room.size = size;
    return changed;
}

QSize ChatTabBar::Measure(const QString& caption, bool marker, const QSize& button) const {
    // A tab bar that is never shown only marks itself for a layout when its tab changes; its
    // size hint is then that of its one tab, as this bar's style and font give it.
    static const QIcon someIcon = [] {
        QPixmap pixel(1, 1);
        pixel.fill(Qt::transparent);
        return QIcon(pixel);
    }();
    measure_->setFont(font());
    measure_->setIconSize(iconSize());
    measure_->setDocumentMode(documentMode());
    measureBox_->resize(button);
    measure_->setTabText(0, caption);
    measure_->setTabIcon(0, marker ? someIcon : QIcon());
    measure_->setElideMode(Qt::ElideNone);  // laid out afresh for the box's size too
    return measure_->sizeHint();
}

QSize ChatTabBar::ButtonSize(int index) const {
    const QWidget* box = tabButton(index, QTabBar::RightSide);
    return box ? box->size() : QSize();
}

QSize ChatTabBar::tabSizeHint(int index) const {
    const QSize shown = QTabBar::tabSizeHint(index);
    const auto room = rooms_.constFind(tabData(index).toString());
    return room == rooms_.constEnd() ? shown : shown.expandedTo(room->size);
}

QSize ChatTabBar::minimumTabSizeHint(int index) const {
    // A tab never gives up room: its caption shows whole, and the view scrolls.
    return tabSizeHint(index);
}

void ChatTabBar::tabLayoutChange() {
    QTabBar::tabLayoutChange();
    if (fitting_ || !view_) return;  // its own resizing, or the view is not built yet
    ++layouts_;
    Fit();
}

void ChatTabBar::tabRemoved(int index) {
    QTabBar::tabRemoved(index);
    QSet<QString> ids;
    for (int i = 0; i < count(); ++i) ids.insert(tabData(i).toString());
    for (auto it = rooms_.begin(); it != rooms_.end();)
        it = ids.contains(it.key()) ? std::next(it) : rooms_.erase(it);
}

void ChatTabBar::changeEvent(QEvent* event) {
    QTabBar::changeEvent(event);
    if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange) return;
    // The rooms were measured in the old font or style.
    for (int i = 0; i < count(); ++i) {
        const auto room = rooms_.find(tabData(i).toString());
        if (room == rooms_.end()) continue;
        room->button = ButtonSize(i);
        room->size = Measure(room->widest, room->marker, room->button);
    }
}

bool ChatTabBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frame_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        UpdateArrows();
        ScrollToFront();
    }
    return QTabBar::eventFilter(watched, event);
}

void ChatTabBar::Fit() {
    fitting_ = true;
    const QSize row = sizeHint();
    if (row != size()) resize(row);
    fitting_ = false;
    view_->setFixedHeight(row.height());
    left_->setFixedHeight(row.height());
    right_->setFixedHeight(row.height());
    UpdateArrows();
    ScrollToFront();
    emit tabsMoved();
}

void ChatTabBar::UpdateArrows() {
    const bool needed = width() > frame_->width() && height() > 0;
    if (needed != !left_->isHidden()) {
        left_->setVisible(needed);
        right_->setVisible(needed);
        // The view is narrower or wider at once, and its scroll range with it.
        frame_->layout()->activate();
    }
    const QScrollBar* scroll = view_->horizontalScrollBar();
    left_->setEnabled(scroll->value() > scroll->minimum());
    right_->setEnabled(scroll->value() < scroll->maximum());
}

int ChatTabBar::Offset() const {
    return view_->horizontalScrollBar()->value();
}

void ChatTabBar::SetOffset(int offset) {
    view_->horizontalScrollBar()->setValue(offset);
}

void ChatTabBar::ScrollOneTab(bool forward) {
    const int at = Offset();
    int to = at;
    for (int n = 0; n < count(); ++n) {
        const int i = forward ? n : count() - 1 - n;
        if (!isTabVisible(i)) continue;
        const int left = tabRect(i).left();
        if (forward ? left > at : left < at) {
            to = left;
            break;
        }
    }
    SetOffset(to);
}

void ChatTabBar::wheelEvent(QWheelEvent* event) {
    // A tab bar's own wheel picks the next tab, which would send the operator's next line
    // to another visitor: here the wheel only moves the row, a tab per notch.
    const QPoint turn = event->angleDelta();
    wheelTurn_ += std::abs(turn.x()) > std::abs(turn.y()) ? turn.x() : turn.y();
    // Turned down (or right): the row moves on to the tabs after the view.
    for (; wheelTurn_ <= -QWheelEvent::DefaultDeltasPerStep;
         wheelTurn_ += QWheelEvent::DefaultDeltasPerStep)
        ScrollOneTab(true);
    for (; wheelTurn_ >= QWheelEvent::DefaultDeltasPerStep;
         wheelTurn_ -= QWheelEvent::DefaultDeltasPerStep)
        ScrollOneTab(false);
    event->accept();
}

void ChatTabBar::ShowCurrent() {
    frontDue_ = true;
    ScrollToFront();
}

void ChatTabBar::ScrollToFront() {
    if (!frontDue_ || !view_->isVisible()) return;
    frontDue_ = false;
    const int index = currentIndex();
    if (index < 0 || !isTabVisible(index)) return;
    const QRect tab = tabRect(index);
    const int shown = view_->viewport()->width();
    int offset = Offset();
    if (tab.left() < offset) {
        offset = tab.left();
    } else if (tab.right() >= offset + shown) {
        // Its right end at the view's; a tab wider than the view shows its left end.
        offset = std::min(tab.left(), tab.right() + 1 - shown);
    }
    SetOffset(offset);
}

bool ChatTabBar::InView(const QRect& rect) const {
    return QRect(-pos(), view_->viewport()->size()).contains(rect);
}

void ChatTabBar::KeepScroll() {
    keptIds_.clear();
    keptFrontId_.clear();
    if (!isVisible()) return;
    const int front = currentIndex();
    const int at = Offset();
    if (front >= 0 && isTabVisible(front)) {
        const QRect tab = tabRect(front);
        keptFrontId_ = tabData(front).toString();
        keptFrontWidth_ = tab.width();
        keptFrontWhole_ = tab.left() >= at && tab.right() < at + view_->viewport()->width();
    }
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tabRect(i);
        if (!isTabVisible(i) || tab.right() < at) continue;
        keptLeft_ = tab.left() - at;
        for (int j = i; j < count(); ++j) keptIds_.push_back(tabData(j).toString());
        return;
    }
}

void ChatTabBar::RestoreScroll() {
    const std::vector<QString> ids = std::move(keptIds_);
    keptIds_.clear();
    for (const QString& id : ids) {
        const int index = IndexOf(id);
        if (index < 0) continue;
        SetOffset(tabRect(index).left() - keptLeft_);
        break;
    }
    // The tab in front grew or shrank where it stood (its card brought a longer name), or
    // stood whole in the view and a tab before it grew (its first unread line brought the
    // count and the marker) and pushed it on: it is not left cut at the view's end, its
    // close box out of sight. One the operator scrolled out of view stays there.
    const QString frontId = std::exchange(keptFrontId_, QString());
    const int front = currentIndex();
    if (!frontId.isEmpty() && front >= 0 && tabData(front).toString() == frontId &&
        (keptFrontWhole_ || tabRect(front).width() != keptFrontWidth_))
        ShowCurrent();
}

int ChatTabBar::IndexOf(const QString& id) const {
    for (int i = 0; i < count(); ++i)
        if (tabData(i).toString() == id) return i;
    return -1;
}

}  // namespace Kestrum::Velquin
