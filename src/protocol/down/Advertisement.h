#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// An advertisement page for the main window's advertisement panel.
class Advertisement : public LMDownMessage {
public:
    static constexpr int32_t kType = 722;

    Advertisement() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string url;  // address of the page
    int64_t ptm = 0;  // time stamp (ms since 1970)
};

}  // namespace Kestrum::Velquin
