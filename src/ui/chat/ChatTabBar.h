#pragma once
#include <QHash>
#include <QSize>
#include <QString>
#include <QTabBar>
#include <vector>

class QScrollArea;
class QToolButton;
class QWheelEvent;

namespace Kestrum::Velquin {

// The chat tabs of the chat pane, in one row as wide as all its tabs. The row lies in a view
// with two arrows beside it that scroll it one tab per click (held, they repeat); where the
// row stands is the view's scroll value, which laying out the tabs again leaves alone. A
// tab is as wide as the widest caption it shows (its name after the unread count, with the
// marker), so the blink, which swaps that caption with blanks, moves no tab. A tab that
// comes to the front, or whose width changes while in front, is scrolled wholly into view,
// and one in front that stood wholly in view stays so when the tabs before it grow;
// nothing else scrolls the row but the arrows, the wheel over the row (a tab per notch, as
// the arrows; it never changes the tab in front) and the keeping of the operator's place
// across a change of the tabs.
//
// A change of a tab's text or icon makes a shown QTabBar lay out every tab at once; while
// held, the bar counts as not shown, so such changes only mark it for a layout, and it is
// laid out once when released. It counts its layouts. GUI thread only.
class ChatTabBar : public QTabBar {
    Q_OBJECT
public:
    // The bar builds its view and arrows in a frame under `parent`; the frame is what goes
    // into the parent's layout.
    explicit ChatTabBar(QWidget* parent);
    ~ChatTabBar() override;

    QWidget* Frame() const { return frame_; }
    QToolButton* LeftArrow() const { return left_; }
    QToolButton* RightArrow() const { return right_; }

    // Holds the layout while tabs are written; nothing when the bar is not shown.
    void Hold();
    // Shown again; with `layout` laid out once for what changed while it was held.
    void Release(bool layout);
    int Layouts() const { return layouts_; }

    // The widest caption tab `index` shows, and whether it shows the marker with it: the
    // tab keeps the room for both whatever it shows at the moment. True when the room
    // changed (the bar needs laying out).
    bool ReserveCaption(int index, const QString& widest, bool marker);

    // Notes where the operator left the row: the tab that stands first at the view's left
    // end (the tabs after it too, in case it goes) and where its left edge is in the view;
    // and how wide the tab in front is and whether it stands wholly in view.
    void KeepScroll();
    // Scrolls the row so that the tab noted stands where it stood (when it went, the first
    // of those after it that is still there takes its place). A tab in front that is still
    // in front is then scrolled wholly into view when it stood so before (whatever tab
    // grew or shrank) or has another width (a longer name came).
    void RestoreScroll();
    // Scrolls the tab in front wholly into view, now or, while the bar is not shown, when
    // it shows.
    void ShowCurrent();
    // Whether `rect` (in the bar's coordinates) lies wholly in the view.
    bool InView(const QRect& rect) const;

signals:
    // The tabs moved on the screen: the row was laid out again or scrolled.
    void tabsMoved();

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void tabLayoutChange() override;
    void tabRemoved(int index) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Room {
        QString widest;
        bool marker = false;
        QSize button;  // the close-box room it was measured with
        QSize size;    // the tab's size for them
    };
    // The size the bar's style gives a tab with this caption, marker and close-box room.
    QSize Measure(const QString& caption, bool marker, const QSize& button) const;
    QSize ButtonSize(int index) const;
    int IndexOf(const QString& id) const;
    // The row as wide as its tabs, the arrows as the row and the view want them.
    void Fit();
    void UpdateArrows();
    // Scrolls by one tab: to the next tab's left edge, or the previous one's.
    void ScrollOneTab(bool forward);
    // Scrolls the tab in front into view when that is due and the view is shown.
    void ScrollToFront();
    int Offset() const;
    void SetOffset(int offset);

    QWidget* frame_ = nullptr;
    QScrollArea* view_ = nullptr;
    QToolButton* left_ = nullptr;
    QToolButton* right_ = nullptr;
    QTabBar* measure_ = nullptr;     // never shown: measures captions the bar does not show
    QWidget* measureBox_ = nullptr;  // its tab's close-box room
    QHash<QString, Room> rooms_;     // by the tab's visitor ID
    bool held_ = false;
    bool fitting_ = false;
    bool frontDue_ = false;
    int layouts_ = 0;
    std::vector<QString> keptIds_;  // the first tab at the left end, then those after it
    int keptLeft_ = 0;              // its left edge, from the view's left end
    QString keptFrontId_;           // the tab in front when the place was noted
    int keptFrontWidth_ = 0;        // and its width then
    bool keptFrontWhole_ = false;   // and whether it stood wholly in view
    int wheelTurn_ = 0;             // the wheel's turn short of a whole notch
};

}  // namespace Kestrum::Velquin
