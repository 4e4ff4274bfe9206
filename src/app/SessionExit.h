#pragma once

namespace Kestrum::Velquin {

// Something may end the process with exit() while the operator's session runs: Qt's X11
// platform does when its connection to the display breaks (the X server died, the remote
// desktop or the login session closed). The ordinary exit handlers would destroy the
// process-wide objects under the channel threads, which go on polling, and the server
// would keep the operator online. Once armed, such an exit made on the GUI thread takes
// the quick way out instead, before any exit handler or destructor of a static object has
// run: a logout to every server with a session (2 s at most, as the quit by a signal), the
// polls ended, the settings written back (and left in place for threads still reading
// them), and the process ended with 1 at once, without touching a window; a step that
// fails is logged and the next one runs. A watchdog ends the process 4 s after the exit
// began, whatever step hangs. An exit on another thread takes the ordinary way: the GUI
// thread still runs and owns the session.
//
// Arm on the GUI thread once the session object exists; disarm just before the program's
// normal return.
void ArmSessionExit();
void DisarmSessionExit();

}  // namespace Kestrum::Velquin
