#pragma once
#include "notices/BalloonWindows.h"
#include "notices/HistoryMsgList.h"
#include "ui/main/balloon/BalloonWindowBase.h"

namespace Kestrum::Velquin {

// The request balloon: notices that ask the operator to act (chat requests, transfers,
// messages, files, reminders). Shaped by its picture; shows 6 s, then fades in 300 ms
// steps; messages fade in first. While the mouse rests on its texts or icon it stays
// fully opaque, and fading starts once the mouse has left it. A click on the text of a
// clickable notice posts a copy of its record (kind, ID) to the main window as message
// 2025 and closes the balloon.
class TBalloonWnd_Dialog_Form : public BalloonWindowBase {
    Q_OBJECT
public:
    static constexpr const char* kRefusal = "ReFuse";

    explicit TBalloonWnd_Dialog_Form(std::shared_ptr<BalloonEnvironment> environment = {});
    void ShowWnd(const Balloon::BalloonNotice& notice);
    void SetLabelFont(const QFont& font);

    bool Clickable() const { return clickable_; }
    const Balloon::HistoryMsgItem& ClickRecord() const { return clickRecord_; }
    int IconIndex() const { return iconIndex_; }
    std::string BodyText() const { return label1_->text().toStdString(); }
    std::string RefusalMarker() const { return clickRecord_.shortText; }

    BalloonLabel* Label1() const { return label1_; }
    BalloonLabel* Label2() const { return label2_; }
    BalloonLabel* Label4() const { return label4_; }
    BalloonLabel* Icon() const { return icon_; }
    BalloonLabel* CloseButton() const { return close_; }
    QTimer& Timer3() { return timer3_; }
    QTimer& TimerBegin() { return timerBegin_; }

    // The mouse moved onto the texts or the icon: opaque, no show time, watch for leaving.
    void HoldOpen();
    // The leave check (300 ms) and the fade-in step (250 ms).
    void Timer3Tick();
    void TimerBeginTick();
    // A click on the body text.
    void BodyClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void OnClosed() override;

private:
    void Fill(const Balloon::BalloonNotice& notice);

    BalloonLabel* icon_;
    BalloonLabel* label4_;
    BalloonLabel* label2_;
    BalloonLabel* label1_;
    QTimer timer3_;
    QTimer timerBegin_;
    bool clickable_ = false;
    int iconIndex_ = -1;
    Balloon::HistoryMsgItem clickRecord_;
};

}  // namespace Kestrum::Velquin
