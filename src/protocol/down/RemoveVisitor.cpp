/*
 * Reads the ID of the visitor to remove from the message element's `vid` attribute.
 */
#include "protocol/down/RemoveVisitor.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void RemoveVisitor::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "RemoveVisitor");
    vid = reader.Text("vid");
}

}  // namespace Kestrum::Velquin
