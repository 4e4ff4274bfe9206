#pragma once

class QWidget;

namespace Kestrum::Velquin {

// Makes the application's message loop end when `window` (the main window) is destroyed,
// and only then: not when the last visible window closes. The main window may be hidden
// (in the tray) while a box or another window closes, and another window may still be
// open when the main window closes; either way the loop follows the main window.
void EndMessageLoopWith(QWidget* window);

}  // namespace Kestrum::Velquin
