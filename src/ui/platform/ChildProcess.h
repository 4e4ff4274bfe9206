#pragma once
#include <string>
#include <vector>

namespace Kestrum::Ui {

// The child's side of the programs the console starts. The console holds descriptors that
// are open at an exec (libcurl's sockets, some of the web engine's), and neither of Qt's
// starts closes them in the child; here a started program is left 0, 1 and 2 alone.

// For a child between fork and exec; async-signal-safe. Marks every descriptor above 2
// close-on-exec: the program the child runs holds only 0, 1 and 2, while what the child
// still needs until the exec (the pipe that tells the parent the exec failed) stays open
// until then. Through close_range where the kernel has it, else the list in /proc/self/fd,
// else every number below the descriptor limit.
void CloseDescriptorsOnExec() noexcept;

// What CloseDescriptorsOnExec falls back to on a kernel without close_range's close-on-exec
// mode: the same through the list in /proc/self/fd, read without allocating. False when the
// list cannot be read (no /proc), possibly with part of it marked.
bool CloseListedDescriptorsOnExec() noexcept;

// Starts the program at `path` detached, with `arguments` (argv[0] first) and
// `environment` ("NAME=value" each): in a session of its own, a child of the system's and
// not of the console's, with the console's 0, 1 and 2 and no other descriptor of the
// console's. 0 once the program runs, else what kept it from running (errno's value).
int StartDetached(const std::string& path, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment);

}  // namespace Kestrum::Ui
