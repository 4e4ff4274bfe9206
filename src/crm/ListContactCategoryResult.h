#pragma once
#include <string>
#include <vector>

#include "crm/LMDownMessage2.h"

namespace Kestrum::Velquin {

// The card categories (837): the answer to the category list, also pushed in batches.
// Process replaces the manager's CardCategories with the names that are not blank.
class ListContactCategoryResult : public LMDownMessage2 {
public:
    ListContactCategoryResult() : LMDownMessage2(837) {}
    void ContinueRestore(const DownElement& element) override;
    void Process(TCRMManager& manager) override;

    std::vector<std::string> Categories;
};

}  // namespace Kestrum::Velquin
