/*
 * Fills an SMS chat message from its element: three text attributes, then the XML of the element's
 * first child node.
 */
#include "protocol/down/SmsChatMsg.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void SmsChatMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "SmsChatMsg");
    ph = reader.Text("ph");
    ty = reader.Text("ty");
    smsId = reader.Text("smsId");
    // Throws DownParseError when the element has no child node, so the attributes above are
    // already set when that happens.
    text = XmlPayload::FirstChildXml(node);
}

}  // namespace Kestrum::Velquin
