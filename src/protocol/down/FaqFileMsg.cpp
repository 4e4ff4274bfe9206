#include "protocol/down/FaqFileMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void FaqFileMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "FaqFileMsg");
    cid = reader.Text("cid");
    furl = reader.Text("furl");
    ft = reader.Int("ft");
}

}  // namespace Kestrum::Velquin
