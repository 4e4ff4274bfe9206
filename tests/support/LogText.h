#pragma once
#include <string>

namespace Kestrum::Test {

// What the program's log file holds so far. The log is opened once per process, in the
// program folder of that moment (possibly a temporary folder removed since); it is read
// through the process's open descriptor.
std::string LogText();
// Empties the program's log file, so that what a test then reads from it is its own (the
// log is appended to, so the next line starts the file). False when no log is open.
bool StartLogAnew();

}  // namespace Kestrum::Test
