#pragma once
#include <ctime>
#include <string>

namespace Kestrum::Platform {

// Crash reports: on a fatal signal on any thread (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, also what std::terminate raises for an exception nobody caught) a report
// with the signal and a backtrace is written to the current folder as
// "yyyy-mm-dd hh-mm-ss.dmp" (local time of the crash, replacing a file of that name),
// readable by the user only; then the process ends with the signal. Installing replaces
// any handler installed before.
void InstallCrashHandler();

// The report's file name for a moment, "2020-03-04 10-05-07.dmp".
std::string CrashReportName(std::time_t when);

// Writes a report for a failure the program caught itself (no signal): the same file
// name rule, with `what` in place of the signal. Returns the file name, empty on failure.
std::string WriteCrashReport(const std::string& what);

}  // namespace Kestrum::Platform
