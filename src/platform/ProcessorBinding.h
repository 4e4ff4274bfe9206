#pragma once
#include <sched.h>

#include <string>
#include <string_view>

namespace Kestrum::Platform {

// The console runs its own threads on the first processor (the start-up binds them there).
// Two things are exempt: the end of the program, which releases the binding on every thread
// so that a crowded first processor cannot hold up the logout and the writing of the
// settings, and processes that are no part of the console (the web engine's helpers), which
// run on the processors the console was started with.

// Binds every thread of the process to the first processor; the threads it starts from
// then on inherit the binding. The processors the calling thread had before are kept for
// ReleaseProcessorBinding and UnboundProcessorList. False when the system refused (the
// first processor is not one the process may use); nothing is kept then.
bool BindToFirstProcessor();

// Gives every thread of the process the processors it had before BindToFirstProcessor;
// does nothing before a binding. Safe in a signal handler: no allocation, no lock.
void ReleaseProcessorBinding();

// The processors the process had before its binding (the calling thread's, before one), as
// the kernel lists them in /proc/<pid>/status: "0-3,6".
std::string UnboundProcessorList();

// A set of processors as such a list, and back. Reading fails (false, `set` empty) on
// anything else than numbers below CPU_SETSIZE, ranges "a-b" with a <= b, and commas.
std::string ProcessorListText(const cpu_set_t& set);
bool ReadProcessorList(std::string_view text, cpu_set_t& set);

}  // namespace Kestrum::Platform
