#pragma once
#include <cstdint>

#include "knowledge/FolderLibrary.h"

namespace Kestrum::Velquin {

// The operator's personal FAQ (message 848, cache "PersonFAQ.cache"); shaped like FAQ.
class PersonFAQ : public FolderLibrary<FaqEntry<1>, true> {
public:
    static constexpr int32_t kType = 848;
    using FAQDirItem = DirItem;
    using FAQItem = FaqEntry<1>;

    PersonFAQ() : FolderLibrary(kType) {}
};

}  // namespace Kestrum::Velquin
