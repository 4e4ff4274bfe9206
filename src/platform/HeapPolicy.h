#pragma once

namespace Kestrum::Platform {

// Keeps the heap steady for the whole run: blocks up to 16 MiB (a poll reply of the largest
// size taken, the parser's pages of a large batch) come from the heap rather than from
// mappings of their own, and up to 64 MiB of freed memory stays with the process. With the
// allocator's defaults each batch's large blocks went back to the system when freed and
// were faulted in again for the next batch, which made a batch's walk a third slower.
// Called once at start, before any thread is made.
void UseSteadyHeap();

}  // namespace Kestrum::Platform
