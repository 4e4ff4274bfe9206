#pragma once
#include "platform/Dialogs.h"

namespace Kestrum::Ui {

// Message boxes on QMessageBox. Texts are shown as plain text, never as markup. A box is
// wide enough for its caption in the title bar, whatever the length of its text.
class QtDialogs : public Platform::Dialogs {
public:
    // The room a title bar's icon and buttons take beside the caption.
    static constexpr int kTitleBarAllowance = 140;

    int MessageBox(const std::string& text, const std::string& caption, int type,
                   bool owned) override;
    // A window-modal box opened with open(): returns at once, the answer comes later.
    void Ask(const std::string& text, const std::string& caption, int type, Answer answer) override;
};

}  // namespace Kestrum::Ui
