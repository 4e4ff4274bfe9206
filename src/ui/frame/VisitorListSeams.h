#pragma once

namespace Kestrum::Velquin {

// The pop-up notice component as far as the navigation lists use it. (The list reaches the
// chat workspace and the record pane through the window's VisitorServices.)
class VisitorNotices {
public:
    virtual ~VisitorNotices() = default;
    virtual void UpdateWaitFormNum(int count) = 0;
    virtual void Clear() = 0;
    virtual void CloseOtherWnd(int mode) = 0;
};

// Used until the notice component exists.
class NullNotices : public VisitorNotices {
public:
    void UpdateWaitFormNum(int) override {}
    void Clear() override {}
    void CloseOtherWnd(int) override {}
};

}  // namespace Kestrum::Velquin
