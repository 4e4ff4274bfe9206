/*
 * Reads the version text that the server announces from the element's ver attribute.
 */
#include "protocol/down/Version.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void Version::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "Version");
    ver = reader.Text("ver");
}

}  // namespace Kestrum::Velquin
