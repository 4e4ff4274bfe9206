#pragma once
#include "crm/LMUpMessage2.h"

namespace Kestrum::Velquin {

// Reads the card categories (338) into the manager's CardCategories (emptied when the
// request fails). Raises no event.
class ListCardCategory : public LMUpMessage2 {
public:
    ListCardCategory() : LMUpMessage2(338) {}
    const char* ClassName() const override { return "ListCardCategory"; }
    Transport GetTransport() const override { return Transport::Get; }
    void Execute(TCRMManager& manager) override;
};

}  // namespace Kestrum::Velquin
