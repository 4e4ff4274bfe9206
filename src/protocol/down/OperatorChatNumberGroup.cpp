/*
 * Appends one operator's chat-count change per 868 element to the group, reading each optional
 * number only when its text is present.
 */
#include "protocol/down/OperatorChatNumberGroup.h"

#include <utility>

#include "protocol/down/AttributeReader.h"
#include "protocol/down/DecimalText.h"

namespace Kestrum::Velquin {

void OperatorChatNumberGroup::ContinueRestore(const DownElement& node) {
    OperatorChatNumber item;
    AttributeReader reader(node, "OperatorChatNumberGroup");
    item.oid = reader.Text("oid");
    // An empty or missing sta keeps kNone (-1) and an empty count keeps 0; for example, oid "a"
    // with only count "5" gives sta -1 and count 5.
    if (const std::string_view sta = reader.Raw("sta"); !sta.empty())
        item.sta = DecimalText::ToInt32(sta);
    if (const std::string_view count = reader.Raw("count"); !count.empty())
        item.count = DecimalText::ToInt32(count);
    // The push comes after both conversions, so a conversion that throws adds no item.
    items.push_back(std::move(item));
}

}  // namespace Kestrum::Velquin
