/*
 * Builds the upload body as one escaped item element per category. When the reply comes, it stores
 * the list in the manager only if the update succeeded, then reports the outcome.
 */
#include "crm/UpdateContactCategory.h"

#include "crm/TCRMManager.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

Net::FormFields UpdateContactCategory::Fields() const {
    std::string content;
    for (const auto& name : Categories)
        content.append("<item>").append(XmlEscape(name)).append("</item>");
    return {{"msgContent", Text(content)}};
}

void UpdateContactCategory::Execute(TCRMManager& manager) {
    const bool ok = UpdateOk();
    if (ok) manager.CardCategories = Categories;
    if (Answer) Answer(ok);
}

}  // namespace Kestrum::Velquin
