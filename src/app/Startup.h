#pragma once
#include <QPointer>
#include <QWidget>

namespace Kestrum::Velquin {

// The two steps of the start-up that belong to the self-update check and the login
// window. They are reached only through these calls, so those modules plug in here.

// Removes what saves cut short by a crash or a kill left behind: the temporary files of
// Config.ini beside it and of the library caches in their folder. Runs before the settings
// are read.
void RemoveLeftoversOfInterruptedSaves();

// How the console draws, chosen before the first window: in software where no OpenGL
// context could be made, else with OpenGL. The entry logs it after its start stamp
// (LogDrawing), so that the log tells why a display is slow.
void SetSoftwareDrawing(bool software);
void LogDrawing();

// Runs the start-up update check; true when the update path was taken instead of the
// program (the entry then ends with 0).
bool RunStartupUpdateCheck();

// Shows the login window modally; true when the operator logged in (result OK).
bool RunLoginWindow();

// Creates and shows the main window after a successful login. The message loop ends when
// it is destroyed; the pointer is null from then on.
QPointer<QWidget> CreateMainWindows();

// A request to end the program (SIGTERM, SIGINT). With the main window up it runs the
// window's quit without questions (logout, closed within 2 s); otherwise the loop ends at
// once. A quit asked for before the message loop runs would be lost, so the entry checks
// this before it starts the loop.
void RequestQuit();
bool QuitRequested();
// True while the main window's quit runs (logout sent, the forced close due): the loop
// must run until the window is gone.
bool MainWindowQuitting();

}  // namespace Kestrum::Velquin
