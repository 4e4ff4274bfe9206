/*
 * Adapts the operator tree panel and the operator-chat page to the window's OperatorTreePane and
 * OperatorChatPane interfaces, so the window drives them only through those interfaces. Each
 * adapter holds a reference to a widget it does not own, so the widget must outlive the adapter.
 * Most calls pass straight to the widget's method of the same name. The rest turn window requests
 * into widget steps: toggling one filter entry, ending the message flash, and deciding whether the
 * chat input may take the focus.
 */
#pragma once
#include <QToolButton>

#include "ui/main/operatorchat/FaceTextEdit.h"
#include "ui/main/operatorchat/OperatorChatPage.h"
#include "ui/main/operators/OperatorTreePanel.h"
#include "ui/main/panes/PaneSeams.h"

namespace Kestrum::Velquin {

// The operator tree as the window's pane.
class OperatorTreePaneOf : public OperatorTreePane {
public:
    // The panel is only referenced; the adapter neither creates nor deletes it.
    explicit OperatorTreePaneOf(OperatorTreePanel& panel) : panel_(panel) {}
    void OnOperatorOnlineImpl(Operator* op) override { panel_.OnOperatorOnlineImpl(op); }
    void OnOperatorOfflineImpl(Operator* op) override { panel_.OnOperatorOfflineImpl(op); }
    void OnOperatorStatusGroupImpl(Operator* op) override { panel_.OnOperatorStatusGroupImpl(op); }
    void OnOperatorStatusChangedImpl(Operator* op) override {
        panel_.OnOperatorStatusChangedImpl(op);
    }
    void OnOperatorSkillChangeImpl(Operator* op, const std::vector<std::string>& lost) override {
        panel_.OnOperatorSkillChangeImpl(op, lost);
    }
    void OnGroupDeletedImpl(TSkill* group) override { panel_.OnGroupDeletedImpl(group); }
    void OnRemoveOpImpl(Operator* op) override { panel_.OnRemoveOpImpl(op); }
    void OnUpdateSkillIDListImpl() override { panel_.OnUpdateSkillIDListImpl(); }
    void OnGroupInfoChangedImpl(GroupInfo* message) override {
        panel_.OnGroupInfoChangedImpl(message);
    }
    void UpdateOnlineOperatorCount() override { panel_.UpdateOnlineOperatorCount(); }
    // The tree counts, expands the first time, sorts and takes the focus by itself.
    void OnPageSelected(bool) override { panel_.OnOperatorPageSelected(); }
    void SetHiddenFilterShown(bool shown) override {
        // The sixth filter item is the one toggled; the size check keeps a panel with five or
        // fewer items from being indexed past its end, and then the call does nothing.
        if (panel_.FilterItems.size() > 5) panel_.FilterItems[5]->setVisible(shown);
    }

private:
    OperatorTreePanel& panel_;
};

// The operator-chat page as the window's pane.
class OperatorChatPaneOf : public OperatorChatPane {
public:
    explicit OperatorChatPaneOf(OperatorChatPage& page) : page_(page) {}
    void OnOperatorChatChangedImpl() override { page_.OnOperatorChatChangedImpl(); }
    void OnOperatorSendMsgToMeImpl(Operator* op, bool broadcast, const std::string& text) override {
        page_.OnOperatorSendMsgToMeImpl(op, broadcast, text);
    }
    // Selecting the page ends the flash and drops the operator-message notices.
    void SetOpMsgFlash(int on) override {
        // Any nonzero value counts as on; zero does not clear the flash directly but goes through
        // the page's selection handling.
        if (on) {
            page_.SetOpMsgFlash(true);
        } else {
            page_.OnPageSelected();
        }
    }
    bool CanFocusInput() override {
        QWidget* input = page_.Input();
        // True only for an existing, enabled, visible input that lacks the focus and whose window
        // is the active one, so a following FocusInput never takes the focus while another window
        // is active.
        return input && input->isEnabled() && input->isVisible() && !input->hasFocus() &&
               input->window()->isActiveWindow();
    }
    // Unlike CanFocusInput, Input() is not checked for null here, so the page must have an input.
    void FocusInput() override { page_.Input()->setFocus(); }
    void SetInputFont(const QFont& font) override { page_.SetInputFont(font); }
    void SetInputEnabled(bool enabled) override {
        page_.Input()->setEnabled(enabled);
        // The send button is optional; without one only the input changes.
        if (page_.SendButton()) page_.SendButton()->setEnabled(enabled);
    }
    void SetMaxMsgLength(int length) override { page_.SetMaxMsgLength(length); }

private:
    OperatorChatPage& page_;
};

}  // namespace Kestrum::Velquin
