#include "protocol/down/OperatorChatNumberGroup.h"

#include <utility>

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void OperatorChatNumberGroup::ContinueRestore(const pugi::xml_node& node) {
    OperatorChatNumber item;
    AttributeReader reader(node, "OperatorChatNumberGroup");
    item.oid = reader.Text("oid");
    if (const char* sta = reader.Raw("sta"); *sta) item.sta = AttributeReader::ToInt32(sta);
    if (const char* count = reader.Raw("count"); *count)
        item.count = AttributeReader::ToInt32(count);
    items.push_back(std::move(item));
}

}  // namespace Kestrum::Velquin
