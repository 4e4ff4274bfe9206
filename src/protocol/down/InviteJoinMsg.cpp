/*
 * Reads the visitor and the inviting operator of a chat invitation from the element's two text
 * attributes.
 */
#include "protocol/down/InviteJoinMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void InviteJoinMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "InviteJoinMsg");
    vid = reader.Text("vid");
    oid = reader.Text("oid");
}

}  // namespace Kestrum::Velquin
