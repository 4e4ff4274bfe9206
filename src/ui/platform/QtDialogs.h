#pragma once
#include "platform/Dialogs.h"

namespace Kestrum::Ui {

// Message boxes on QMessageBox. Texts are shown as plain text, never as markup.
class QtDialogs : public Platform::Dialogs {
public:
    int MessageBox(const std::string& text, const std::string& caption, int type,
                   bool owned) override;
    // A window-modal box opened with open(): returns at once, the answer comes later.
    void Ask(const std::string& text, const std::string& caption, int type, Answer answer) override;
};

}  // namespace Kestrum::Ui
