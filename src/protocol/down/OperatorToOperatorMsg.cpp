/*
 * Reads another operator's chat line: the sender ID, the numeric receiver kind and the content's
 * XML text.
 */
#include "protocol/down/OperatorToOperatorMsg.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void OperatorToOperatorMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "OperatorToOperatorMsg");
    fid = reader.Text("fid");
    ttp = reader.Int("ttp");
    text = XmlPayload::ChildXml(node);
}

}  // namespace Kestrum::Velquin
