/*
 * Reads another operator's line to the visitor: visitor and operator IDs, the name through the
 * reader's Name call, and the content's XML.
 */
#include "protocol/down/JOINEDMSG_OPERATORTOCHATER_FOROPERATOR.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void JOINEDMSG_OPERATORTOCHATER_FOROPERATOR::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "JOINEDMSG_OPERATORTOCHATER_FOROPERATOR");
    vid = reader.Text("vid");
    oid = reader.Text("oid");
    na = reader.Name("na");
    text = XmlPayload::ChildXml(node);
}

}  // namespace Kestrum::Velquin
