#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "protocol/down/GroupInfoItem.h"
#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The tree of the company's operator groups. Each parse adds one root item (with empty
// texts) whose children are the element's child nodes, each read with `id`, `na`, `des`
// and filled from its own child nodes, depth first.
class GroupInfo : public LMDownMessage {
public:
    static constexpr int32_t kType = 824;
    // A tree nested deeper than this below the message element ends the parse: the items
    // are filled recursively, and the bound keeps a hostile nesting from exhausting the stack.
    static constexpr size_t kMaxDepth = 256;

    GroupInfo() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::vector<std::unique_ptr<GroupInfoItem>> items;  // the roots
};

}  // namespace Kestrum::Velquin
