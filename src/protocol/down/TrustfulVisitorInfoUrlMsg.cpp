/*
 * Reads a trusted visitor's information page address and its key, both as text attributes of the
 * message element.
 */
#include "protocol/down/TrustfulVisitorInfoUrlMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void TrustfulVisitorInfoUrlMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "TrustfulVisitorInfoUrlMsg");
    url = reader.Text("url");
    key = reader.Text("key");
}

}  // namespace Kestrum::Velquin
