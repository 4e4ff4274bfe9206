/*
 * Reads a server notice: the numeric level and time stamp from attributes, then the element's
 * plain text as its body.
 */
#include "protocol/down/Info.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void Info::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "Info");
    lev = reader.Int("lev");
    ptm = reader.Int64("ptm");
    text = XmlPayload::ElementText(node);
}

}  // namespace Kestrum::Velquin
