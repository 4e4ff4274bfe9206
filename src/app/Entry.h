#pragma once

namespace Kestrum::Velquin {

// The program's entry: start stamp, crash reports, installation check, single instance,
// update check, parser probe, session object, login window, main window and the message
// loop. Returns the process's exit code. The settings are loaded before and written back
// after it by main().
int WinMain(int argc, char** argv);

}  // namespace Kestrum::Velquin
