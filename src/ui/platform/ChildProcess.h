#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace Kestrum::Ui {

// The child's side of the programs the console starts. The console holds descriptors that
// are open at an exec (libcurl's sockets, some of the web engine's), and neither of Qt's
// starts closes them in the child; here a started program is left 0, 1 and 2 alone, with
// no signal blocked and no handler of the console's. Every program is started through the
// console's own fork: the child between fork and exec has a stack of its own, unlike the
// child QProcess runs its modifier in, which shares the console's memory and has too small a
// stack for the list of descriptors read below.

// What marks the descriptors above 2 close-on-exec where the kernel lacks close_range's
// close-on-exec mode, or a system-call filter refuses the call: the same through the list in
// /proc/self/fd, read without allocating into a buffer on the stack. For a child of the
// console's own fork, between fork and exec; async-signal-safe. False when the list cannot
// be read (no /proc), possibly with part of it marked.
bool CloseListedDescriptorsOnExec() noexcept;

// Starts the program at `path` detached, with `arguments` (argv[0] first) and
// `environment` ("NAME=value" each): in a session of its own, a child of the system's and
// not of the console's, with the console's 0, 1 and 2 and no other descriptor of the
// console's. 0 once the program runs, else what kept it from running (errno's value).
int StartDetached(const std::string& path, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment);

// A program the console starts as its own child to read what it writes: its standard output
// comes to the console through a pipe, its standard input is empty (/dev/null) and its
// standard error is the console's; it holds no other descriptor of the console's. Killed and
// reaped when the object goes, unless it has ended and been reaped before. Used from one
// thread.
class ChildWithOutput {
public:
    ChildWithOutput() = default;
    ~ChildWithOutput();
    ChildWithOutput(const ChildWithOutput&) = delete;
    ChildWithOutput& operator=(const ChildWithOutput&) = delete;

    // Starts the program at `path` with `arguments` (argv[0] first) and `environment`, as
    // StartDetached takes them. 0 once the program runs, else what kept it from running
    // (errno's value). Once only.
    int Start(const std::string& path, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment);

    // The console's end of the program's output (non-blocking, closed on exec); -1 before a
    // start that succeeded.
    int Output() const { return output_; }

    // Whether the program has ended; if so it is reaped here, and `status` is its wait status
    // (waitpid's; -1 when another took it). Does not wait. False before a start and once the
    // program has been reaped.
    bool Ended(int& status);

    // Kills the program unless it has been reaped, and reaps it.
    void Kill();

private:
    pid_t child_ = -1;
    int output_ = -1;
};

}  // namespace Kestrum::Ui
