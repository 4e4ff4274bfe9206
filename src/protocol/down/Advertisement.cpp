#include "protocol/down/Advertisement.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void Advertisement::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "Advertisement");
    url = reader.Text("url");
    ptm = reader.Int64("ptm");
}

}  // namespace Kestrum::Velquin
