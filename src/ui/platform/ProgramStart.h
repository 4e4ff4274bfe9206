#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Kestrum::Ui {

class ChildWithOutput;

// The programs the console starts (the desktop browser, remote help, the desktop's network
// settings, the domain probe) are none of the console's: what the console or its libraries
// set in its own environment for themselves, such as the web engine's flags or the GL
// driver's settings the engine makes, stays out of theirs, and what they hold open (the
// connections to the chat server, libcurl's and the web engine's sockets and files) stays
// out of their hands: a program holds 0, 1 and 2 of the console's and nothing else.

// Keeps the environment as it is now as the one the console was started with; main() calls
// it first, before anything is set.
void KeepStartEnvironment();

// The environment for a program the console starts: the one the console was started with,
// less what has been removed since (a startup notice's ID the toolkit has taken). Before
// KeepStartEnvironment, the console's as it is.
QProcessEnvironment ProgramEnvironment();

// Starts `program` (a path, or a name looked for on ProgramEnvironment's search path) with
// `arguments` (no shell in between), detached (in a session of its own, not the console's
// child), in ProgramEnvironment, holding 0, 1 and 2 of the console's descriptors alone, with
// no signal blocked and SIGPIPE at its default. False when it could not be started.
bool StartProgram(const QString& program, const QStringList& arguments);

// Starts `program` as StartProgram does, but as `child`: the console's own child, whose
// output the console reads (ChildWithOutput). False when it could not be started.
bool StartProgram(const QString& program, const QStringList& arguments, ChildWithOutput& child);

// Opens `url` in the desktop's browser, in ProgramEnvironment, started as StartProgram starts
// a program: through the first of these on the search path the console was started with that
// starts: xdg-open, the browser $DEFAULT_BROWSER or $BROWSER names, the openers of KDE
// (kde-open5, `kfmclient exec`) and GNOME (gnome-open), then google-chrome, firefox, mozilla
// and opera. These are the programs Qt's own way looks for, but the openers of KDE and GNOME
// are tried on every desktop, not only on their own: a desktop without xdg-open and without
// a browser named in the environment gets whichever of them is installed. Qt's own way,
// which hands on the console's environment and descriptors as they are, is taken only where
// none starts. False when nothing could be started.
bool OpenInBrowser(const QUrl& url);

}  // namespace Kestrum::Ui
