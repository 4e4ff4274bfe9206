#include "protocol/down/OpNotifyMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void OpNotifyMsg::ContinueRestore(const pugi::xml_node& node) {
    AttributeReader reader(node, "OpNotifyMsg");
    id = reader.Text("id");
    act = reader.Int("act");
}

}  // namespace Kestrum::Velquin
