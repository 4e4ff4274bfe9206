#pragma once
#include <string>

namespace Kestrum::Velquin {

// What the operator tree asks of the main window.
class OperatorTreeHost {
public:
    virtual ~OperatorTreeHost() = default;
    // The online-operator count of the status bar ("在线客服数：" and the number).
    virtual void ShowOnlineOperatorCount(const std::string& text) = 0;
    // A notice event (the main window's notice dispatcher).
    virtual void NotifyEvent(int index, const std::string& headline, const std::string& detail,
                             const std::string& id) = 0;
    // Drops pending balloon notices (an operator's name and kind 0: its transfer notices).
    virtual void DelBalloonMsg(const std::string& id, int kind) = 0;
    // Whether the operator-chat input can take the focus and the main window is in front.
    virtual bool CanFocusOperatorChatInput() = 0;
    virtual void FocusOperatorChatInput() = 0;
};

// A host that shows and focuses nothing: the tree used on its own.
class NullOperatorTreeHost : public OperatorTreeHost {
public:
    void ShowOnlineOperatorCount(const std::string&) override {}
    void NotifyEvent(int, const std::string&, const std::string&, const std::string&) override {}
    void DelBalloonMsg(const std::string&, int) override {}
    bool CanFocusOperatorChatInput() override { return false; }
    void FocusOperatorChatInput() override {}
};

}  // namespace Kestrum::Velquin
