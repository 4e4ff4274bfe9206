#pragma once
#include "notices/BalloonWindows.h"
#include "ui/main/balloon/BalloonWindowBase.h"

namespace Kestrum::Velquin {

// The system balloon: one wrapped text about the console itself. Shows 5 s, then fades
// in 100 ms steps; any click closes it.
class TBalloonWnd_System_Form : public BalloonWindowBase {
    Q_OBJECT
public:
    explicit TBalloonWnd_System_Form(std::shared_ptr<BalloonEnvironment> environment = {});
    void ShowWnd(const Balloon::BalloonNotice& notice);
    BalloonLabel* Label1() const { return label1_; }

private:
    BalloonLabel* label1_;
};

}  // namespace Kestrum::Velquin
