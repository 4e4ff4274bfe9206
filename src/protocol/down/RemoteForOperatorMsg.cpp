/*
 * Reads the visitor ID as text and the answer's kind as an integer from the element's attributes.
 */
#include "protocol/down/RemoteForOperatorMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void RemoteForOperatorMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "RemoteForOperatorMsg");
    vid = reader.Text("vid");
    type = reader.Int("type");
}

}  // namespace Kestrum::Velquin
