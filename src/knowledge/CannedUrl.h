#pragma once
#include <cstdint>

#include "knowledge/FolderLibrary.h"

namespace Kestrum::Velquin {

// The canned links (message 827, cache "cannedUrl.cache"). An empty `ver` stays empty.
class CannedUrl : public FolderLibrary<CannedUrlEntry, false> {
public:
    static constexpr int32_t kType = 827;
    using CannedUrlDirItem = DirItem;
    using CannedUrlItem = CannedUrlEntry;

    CannedUrl() : FolderLibrary(kType) {}
};

}  // namespace Kestrum::Velquin
