#pragma once
#include <cstdint>

#include "knowledge/FolderLibrary.h"

namespace Kestrum::Velquin {

// The company FAQ (message 816, cache "faq.cache"). An empty `ver` reads as "-1", the
// version of a library the console does not know.
class FAQ : public FolderLibrary<FaqEntry<0>, true> {
public:
    static constexpr int32_t kType = 816;
    using FAQDirItem = DirItem;
    using FAQItem = FaqEntry<0>;

    FAQ() : FolderLibrary(kType) {}
};

}  // namespace Kestrum::Velquin
