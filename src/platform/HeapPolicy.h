#pragma once

namespace Kestrum::Platform {

// Keeps the heap steady for the whole run: blocks up to 16 MiB (a poll reply of the largest
// size taken, the parser's pages of a large batch) come from the heap rather than from
// mappings of their own, and up to 64 MiB of freed memory stays with the process. With the
// allocator's defaults each batch's large blocks went back to the system when freed and
// were faulted in again for the next batch, which made a batch's walk a third slower.
// Called once at start, before any thread is made.
void UseSteadyHeap();

// Gives the pages of freed heap memory back to the system: the free top of every arena
// and every whole free page inside them (the blocks stay the allocator's; a page is
// faulted in again when it is next written). The steady heap keeps what a burst of
// batches freed, most of it in holes between live blocks that no top trim reaches; the
// console calls this once the burst is over, so the walks of a burst keep their pages.
// Returns whether any memory went back.
bool ReturnFreedHeap();

}  // namespace Kestrum::Platform
