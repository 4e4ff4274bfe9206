#include "protocol/down/Advertisement.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void Advertisement::ContinueRestore(const pugi::xml_node& node) {
    AttributeReader reader(node, "Advertisement");
    url = reader.Text("url");
    ptm = reader.Int64("ptm");
}

}  // namespace Kestrum::Velquin
