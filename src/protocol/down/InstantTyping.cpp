/*
 * Reads the typing visitor's ID, then copies the whole element into the message's own document for
 * GetElement.
 */
#include "protocol/down/InstantTyping.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void InstantTyping::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "InstantTyping");
    vid = reader.Text("vid");
    node.CopyTo(element_);
}

}  // namespace Kestrum::Velquin
