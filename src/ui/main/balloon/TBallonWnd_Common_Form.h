#pragma once
#include "notices/BalloonWindows.h"
#include "ui/main/balloon/BalloonWindowBase.h"

namespace Kestrum::Velquin {

// The plain balloon: one line, or two for a page visit (type 12: the headline and the
// page address). Shows 5 s, then fades in 100 ms steps; any click closes it.
class TBallonWnd_Common_Form : public BalloonWindowBase {
    Q_OBJECT
public:
    explicit TBallonWnd_Common_Form(std::shared_ptr<BalloonEnvironment> environment = {});
    void ShowWnd(const Balloon::BalloonNotice& notice);
    void SetLabelFont(const QFont& font);

    BalloonLabel* Label1() const { return label1_; }
    BalloonLabel* Label2() const { return label2_; }
    BalloonLabel* Label3() const { return label3_; }

private:
    BalloonLabel* label1_;
    BalloonLabel* label2_;
    BalloonLabel* label3_;
    int lastType_ = -1000;  // none shown yet
};

}  // namespace Kestrum::Velquin
