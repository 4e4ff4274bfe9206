/*
 * Reads a monitored chat line: sender and receiver IDs with their numeric person types, and the
 * content's XML text.
 */
#include "protocol/down/MonitorMsg.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void MonitorMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "MonitorMsg");
    fid = reader.Text("fid");
    ftp = reader.Int("ftp");
    tid = reader.Text("tid");
    ttp = reader.Int("ttp");
    text = XmlPayload::ChildXml(node);
}

}  // namespace Kestrum::Velquin
