/*
 * Reads the category names of a reply and copies the non-blank ones into the manager's card
 * categories.
 */
#include "crm/ListContactCategoryResult.h"

#include "crm/TCRMManager.h"
#include "protocol/down/AttributeReader.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

void ListContactCategoryResult::ContinueRestore(const DownElement& element) {
    MarkRead();
    AttributeReader r(element, "ListContactCategoryResult");
    r.Int("tp");
    r.Int64("tm");
    for (pugi::xml_node child = element.Node().first_child(); child; child = child.next_sibling())
        Categories.emplace_back(child.type() == pugi::node_element ? child.text().get()
                                                                   : child.value());
}

void ListContactCategoryResult::Process(TCRMManager& manager) {
    manager.CardCategories.clear();
    for (const auto& name : Categories)
        if (VelquinHelper::IsNotBlank(name)) manager.CardCategories.push_back(name);
}

}  // namespace Kestrum::Velquin
