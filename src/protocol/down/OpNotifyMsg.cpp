/*
 * Reads a notice-list change: the notice ID text and the numeric action code.
 */
#include "protocol/down/OpNotifyMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void OpNotifyMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "OpNotifyMsg");
    id = reader.Text("id");
    act = reader.Int("act");
}

}  // namespace Kestrum::Velquin
