/*
 * Turns the category reply into the manager's card categories; a reply that is not a document, or
 * fails to parse, leaves the list empty.
 */
#include "crm/ListCardCategory.h"

#include "crm/ListContactCategoryResult.h"
#include "crm/TCRMManager.h"

namespace Kestrum::Velquin {

void ListCardCategory::Execute(TCRMManager& manager) {
    ListContactCategoryResult result;
    if (IsDocument() && !ParseReply(result)) result.Categories.clear();
    result.Process(manager);
}

}  // namespace Kestrum::Velquin
