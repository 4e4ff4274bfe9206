#pragma once
#include <cstddef>

namespace Kestrum::Test {

// The blocks this test program has taken through operator new and not given back yet,
// counted by the size the allocator gave them: how many live blocks lie between `minBytes`
// and `maxBytes` (both included). The program's own operator new and delete count every
// block from the start.
long LiveBlocks(size_t minBytes, size_t maxBytes);

}  // namespace Kestrum::Test
