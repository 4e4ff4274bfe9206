/*
 * Reads the ID of the visitor who refused an invitation from the element's vid attribute.
 */
#include "protocol/down/SurferRefuseInvite.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void SurferRefuseInvite::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "SurferRefuseInvite");
    vid = reader.Text("vid");
}

}  // namespace Kestrum::Velquin
