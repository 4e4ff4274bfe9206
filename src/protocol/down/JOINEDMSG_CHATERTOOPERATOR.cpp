/*
 * Reads a visitor's line of a multi-party chat: the visitor ID attribute and the element's plain
 * text as the line.
 */
#include "protocol/down/JOINEDMSG_CHATERTOOPERATOR.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void JOINEDMSG_CHATERTOOPERATOR::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "JOINEDMSG_CHATERTOOPERATOR");
    vid = reader.Text("vid");
    text = XmlPayload::ElementText(node);
}

}  // namespace Kestrum::Velquin
