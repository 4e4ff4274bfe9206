#include "protocol/down/Version.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void Version::ContinueRestore(const pugi::xml_node& node) {
    AttributeReader reader(node, "Version");
    ver = reader.Text("ver");
}

}  // namespace Kestrum::Velquin
