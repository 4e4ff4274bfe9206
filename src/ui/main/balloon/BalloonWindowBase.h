#pragma once
#include <QLabel>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "notices/HistoryMsgList.h"
#include "platform/MessageTarget.h"
#include "ui/main/balloon/BalloonPlacement.h"

namespace Kestrum::Velquin {

// What the notice windows learn of the desktop: the screens, the tray icon's geometry
// and the mouse. Shared by the four windows; tests replace the functions.
struct BalloonEnvironment {
    std::function<std::vector<BalloonScreen>()> screens;  // the primary first
    std::function<std::optional<QRect>()> trayIcon;       // none unless the tray reports it
    std::function<QPoint()> cursor;

    // The desktop as Qt reports it.
    static std::shared_ptr<BalloonEnvironment> Desktop();
    BalloonPlacementInput Input() const;
};

// A label that reports the mouse: a click (press), entering and leaving.
class BalloonLabel : public QLabel {
    Q_OBJECT
public:
    explicit BalloonLabel(QWidget* parent);
signals:
    void clicked();
    void entered();
    void left();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A frameless, topmost tool window that never takes the focus: no taskbar entry, shown
// without activation, so the operator keeps typing where he was. Its translucency is a
// value 0 to 255 (shown through the window opacity where a compositor is running; the
// timers close the window at the same moments without one). Timer1 is the show time,
// Timer2 the fade step of 30.
class BalloonWindowBase : public QWidget {
    Q_OBJECT
public:
    BalloonWindowBase(std::shared_ptr<BalloonEnvironment> environment, int showMs, int fadeStepMs);

    // The main window's message target for click messages (2025).
    void SetClickTarget(std::shared_ptr<Platform::MessageTarget> target) {
        clickTarget_ = std::move(target);
    }

    int Translucency() const { return alpha_; }
    bool TranslucencyOn() const { return translucent_; }
    QTimer& Timer1() { return timer1_; }
    QTimer& Timer2() { return timer2_; }

    // The timers' ticks (tests call them instead of waiting).
    void Timer1Tick();
    void Timer2Tick();

    // Hides the window and stops its timers.
    void CloseBalloon();
    // Puts the window on top of the other topmost windows again where it is.
    void BringToFront();

protected:
    void SetTranslucency(int value);
    void SetTranslucencyOn(bool on);
    // Shows the window at the notice corner when it is hidden, on top of the other topmost
    // windows.
    void ShowPlaced();
    // Restarts the show time at full value.
    void Restart(int translucency);
    void PostClick(const Balloon::HistoryMsgItem& record);
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    virtual void OnClosed() {}

    std::shared_ptr<BalloonEnvironment> environment_;
    QPixmap background_;
    BalloonLabel* close_ = nullptr;
    QSize closeSize_;

private:
    std::shared_ptr<Platform::MessageTarget> clickTarget_;
    QTimer timer1_;
    QTimer timer2_;
    int alpha_ = 210;
    bool translucent_ = true;
};

// Makes a label that shows outside text as plain text, clipped to its place.
BalloonLabel* MakeBalloonLabel(QWidget* parent, QRect place, QColor colour);

// Shows `text` word-wrapped in the label at the largest font size from 12 down to 9 pixels
// at which every line fits its height, so no line is cut off (past that, the smallest). Only
// the first kMostCharsLaidOut characters are laid out.
void ShowWrappedWhole(QLabel* label, const QString& text);

}  // namespace Kestrum::Velquin
