/*
 * Hands the message box to the process's platform dialogs object and returns its answer unchanged.
 */
#include "ui/util/ShowMessageBox.h"

#include "platform/Dialogs.h"

namespace Kestrum::Velquin {

int ShowMessageBox(const std::string& text, const std::string& caption, int type, bool owned) {
    return Platform::GetDialogs().MessageBox(text, caption, type, owned);
}

}  // namespace Kestrum::Velquin
