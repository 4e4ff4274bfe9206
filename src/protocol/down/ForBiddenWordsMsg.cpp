/*
 * Restores a ForBiddenWordsMsg from its element: the switch and word list from attributes, the
 * remaining field from its body.
 */
#include "protocol/down/ForBiddenWordsMsg.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void ForBiddenWordsMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "ForBiddenWordsMsg");
    enable = reader.Int("enable");
    words = reader.Text("words");
    // This text is the element's own text content, not an attribute value.
    text = XmlPayload::ElementText(node);
}

}  // namespace Kestrum::Velquin
