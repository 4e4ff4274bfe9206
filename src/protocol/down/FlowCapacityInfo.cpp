/*
 * Fills the visit counters of a FlowCapacityInfo message from its element's attributes.
 */
#include "protocol/down/FlowCapacityInfo.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void FlowCapacityInfo::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "FlowCapacityInfo");
    // Each counter is read as a 64-bit integer from the attribute of the same name.
    bnfc = reader.Int64("bnfc");
    tfc = reader.Int64("tfc");
    cfc = reader.Int64("cfc");
}

}  // namespace Kestrum::Velquin
