#pragma once
#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QTimer;
class QToolButton;

namespace Kestrum::Velquin {

// The tip icon: 0 none, 1 information, 2 warning, 3 error, or a picture of the caller's.
struct BalloonIcon {
    BalloonIcon(int kind = 0) : kind(kind) {}  // NOLINT: plain numbers are the usual form
    BalloonIcon(QIcon picture) : kind(-1), picture(std::move(picture)) {}  // NOLINT
    int kind;
    QIcon picture;
};

// Tool-tip and balloon windows of controls: a topmost, frameless window that never
// takes the focus, at most 350 pixels wide, with an optional title and icon. A tip
// shows while the mouse rests on its control (after 100 ms, hidden after 500 s or when
// the mouse leaves); a tracking tip shows at once at an anchor point of the control.
// At most one non-persistent tip exists at a time.
class TCtlBalloon {
public:
    class TipWindow;

    static constexpr int kMaxWidth = 350;
    static constexpr int kInitialDelayMs = 100;
    static constexpr int kReshowDelayMs = 1000;
    static constexpr int kAutoHideMs = 500000;

    // Makes the tip of `control` (owned by the control's parent window) and returns it.
    // Without `persistent`, a previous non-persistent tip that still exists is closed.
    static TipWindow* Create(const QString& text, QWidget* control,
                             const std::optional<QString>& title, const BalloonIcon& icon,
                             bool persistent, bool balloon, bool tracking, int anchor);

    // Replaces the tip's text, and its title and icon when a title is given; nothing
    // when the tip no longer exists.
    static void Update(const QString& text, QWidget* control, TipWindow* tip,
                       const std::optional<QString>& title, const BalloonIcon& icon);

    // Hides the tip and has it deleted; nothing when it no longer exists.
    static void Close(TipWindow* tip);

    // True while the tip window exists.
    static bool Exists(const TipWindow* tip);

    // The point of `rect` (right and bottom edges exclusive, as x() + width()):
    // 0 left-top, 1 centre-top, 2 right-top, 3 left-bottom, 4 centre-bottom,
    // 5 right-bottom, any other value the centre. Halves round toward zero.
    static QPoint GetAnchorPoint(const QRect& rect, int anchor);

    // The process-wide back colour of tips; an invalid colour leaves the style's own.
    static void SetBackColor(const QColor& colour);
    static QColor BackColor();
};

class TCtlBalloon::TipWindow : public QWidget {
    Q_OBJECT
public:
    TipWindow(QWidget* control, bool balloon);
    ~TipWindow() override;

    void SetText(const QString& text);
    void SetTitle(const QString& title, const BalloonIcon& icon);
    QString Text() const;
    QString Title() const;
    QWidget* Control() const { return control_; }

    // Shows the tip with its top-left corner at `globalPos`, kept on the screen.
    void ShowAt(const QPoint& globalPos);
    // A tracking tip: shown and hidden only by the program (never by hovering over the
    // control), and placed centred below its point.
    void SetTracking(bool tracking) { tracking_ = tracking; }
    // Shows the tip with the middle of its top edge at `globalPos`, kept on the screen.
    void ShowCentredAt(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> control_;  // null once the control is gone
    bool balloon_;
    bool tracking_ = false;
    QLabel* icon_;
    QLabel* title_;
    QLabel* text_;
    QToolButton* close_ = nullptr;
    QTimer* showTimer_;
    QTimer* hideTimer_;
};

}  // namespace Kestrum::Velquin
