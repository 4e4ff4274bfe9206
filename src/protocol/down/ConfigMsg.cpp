/*
 * Reads the company's client settings from one element: three limits and `ability` as integers,
 * and the addresses and platform type as plain text.
 */
#include "protocol/down/ConfigMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void ConfigMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "ConfigMsg");
    maxSendMsgLength = reader.Int("maxSendMsgLength");
    operatorSessionTime = reader.Int("operatorSessionTime");
    maxSendFileLength = reader.Int("maxSendFileLength");
    furl = reader.Text("furl");
    dfurl = reader.Text("dfurl");
    pchelpurl = reader.Text("pchelpurl");
    // Unlike the three integers above, this one is read with IntOr and a fallback of 3.
    ability = reader.IntOr("ability", 3);
    oqsurl = reader.Text("oqsurl");
    platformType = reader.Text("platformType");
}

}  // namespace Kestrum::Velquin
