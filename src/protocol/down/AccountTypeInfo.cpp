#include "protocol/down/AccountTypeInfo.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void AccountTypeInfo::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "AccountTypeInfo");
    atp = reader.Int("atp");
    ana = reader.Text("ana");
    sg = reader.Int("sg");
    text = XmlPayload::ElementText(node);
}

}  // namespace Kestrum::Velquin
