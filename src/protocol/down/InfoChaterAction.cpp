/*
 * Reads the visitor ID of an action notice and keeps the XML text of the element's first child as
 * the payload.
 */
#include "protocol/down/InfoChaterAction.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void InfoChaterAction::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "InfoChaterAction");
    vid = reader.Text("vid");
    text = XmlPayload::FirstChildXml(node);
}

}  // namespace Kestrum::Velquin
