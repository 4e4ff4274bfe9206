/*
 * Reads the visitor ID attribute, then keeps the element's content as XML text through
 * XmlPayload::ChildXml.
 */
#include "protocol/down/RefuseTransferInfo.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void RefuseTransferInfo::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "RefuseTransferInfo");
    vid = reader.Text("vid");
    text = XmlPayload::ChildXml(node);
}

}  // namespace Kestrum::Velquin
