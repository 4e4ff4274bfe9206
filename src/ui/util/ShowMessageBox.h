#pragma once
#include <string>

namespace Kestrum::Velquin {

// Shows a modal message box with the text, caption and box type (one button set of
// Platform::Box plus one icon), owned by the active window when `owned` is set and by
// no window otherwise; returns the button chosen (Platform::Box::kId*). Goes through the
// process's Platform::Dialogs, so tests see it in their recording fake.
int ShowMessageBox(const std::string& text, const std::string& caption, int type, bool owned);

}  // namespace Kestrum::Velquin
