#pragma once
#include <cstdint>

namespace Kestrum::Platform {

// The process-wide request to end the program (SIGTERM, SIGINT, SIGHUP). Marking it is
// safe in a signal handler; code that runs before the message loop (the start-up update
// check, the login window's creation) asks it, because a request made then cannot end a
// loop that is not running yet.
void MarkQuitRequested();
bool QuitWasRequested();
// Milliseconds since the first request, -1 before one: the steps of the program's end are
// logged with it, so that a slow end shows which step took the time.
int64_t MillisecondsSinceQuitRequest();

// SIGTERM, SIGINT and SIGHUP (the desktop session ending, Ctrl+C in a terminal, the
// terminal closing, or the session's scope ending after its SIGTERM) mark the request and
// write one byte to `wakeFd`, which wakes the message loop. The handler leaves `errno` as
// the code it interrupted had it, whatever its own calls do.
void MarkQuitOnSignals(int wakeFd);

// Makes the pipe a quit signal wakes the message loop through: `ends` gets its read end and
// its write end (the one for MarkQuitOnSignals). Both ends close on exec, so no program the
// console starts holds them; the write end never blocks, so a pipe full of wake bytes cannot
// hold the handler up (a byte already in it wakes the loop all the same). False, with `ends`
// as it was, when no pipe could be made.
bool OpenQuitWakePipe(int ends[2]);

}  // namespace Kestrum::Platform
