#include "protocol/down/OperatorChatNumberGroup.h"

#include <utility>

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void OperatorChatNumberGroup::ContinueRestore(const DownElement& node) {
    OperatorChatNumber item;
    AttributeReader reader(node, "OperatorChatNumberGroup");
    item.oid = reader.Text("oid");
    if (const std::string_view sta = reader.Raw("sta"); !sta.empty())
        item.sta = AttributeReader::ToInt32(sta);
    if (const std::string_view count = reader.Raw("count"); !count.empty())
        item.count = AttributeReader::ToInt32(count);
    items.push_back(std::move(item));
}

}  // namespace Kestrum::Velquin
