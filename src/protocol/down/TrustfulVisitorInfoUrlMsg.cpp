#include "protocol/down/TrustfulVisitorInfoUrlMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void TrustfulVisitorInfoUrlMsg::ContinueRestore(const pugi::xml_node& node) {
    AttributeReader reader(node, "TrustfulVisitorInfoUrlMsg");
    url = reader.Text("url");
    key = reader.Text("key");
}

}  // namespace Kestrum::Velquin
