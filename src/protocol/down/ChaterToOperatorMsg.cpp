/*
 * Reads a visitor's chat line: the sender comes from the `fid` attribute, and the text comes from
 * the element's child content rather than from an attribute.
 */
#include "protocol/down/ChaterToOperatorMsg.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void ChaterToOperatorMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "ChaterToOperatorMsg");
    fid = reader.Text("fid");
    text = XmlPayload::ChildXml(node);
}

}  // namespace Kestrum::Velquin
