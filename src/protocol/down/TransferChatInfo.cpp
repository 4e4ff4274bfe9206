/*
 * Reads a transferred chat: operator and visitor IDs from attributes, then every child node as XML
 * text, empty when there is none.
 */
#include "protocol/down/TransferChatInfo.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void TransferChatInfo::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "TransferChatInfo");
    oid = reader.Text("oid");
    vid = reader.Text("vid");
    text = XmlPayload::ChildXml(node);
}

}  // namespace Kestrum::Velquin
