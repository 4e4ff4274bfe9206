#include "protocol/down/SmsExpireMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void SmsExpireMsg::ContinueRestore(const pugi::xml_node& node) {
    AttributeReader reader(node, "SmsExpireMsg");
    ph = reader.Text("ph");
}

}  // namespace Kestrum::Velquin
