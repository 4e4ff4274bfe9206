/*
 * Reads an EndCoBrowser message's visitor ID and end type from its element's attributes.
 */
#include "protocol/down/EndCoBrowser.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void EndCoBrowser::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "EndCoBrowser");
    vid = reader.Text("vid");
    etp = reader.Int("etp");
}

}  // namespace Kestrum::Velquin
