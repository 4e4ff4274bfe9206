/*
 * Reads the person's ID as text and `ptp` as an integer from the message element's attributes.
 */
#include "protocol/down/PersonLogoutOrNotExistInfo.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void PersonLogoutOrNotExistInfo::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "PersonLogoutOrNotExistInfo");
    id = reader.Text("id");
    ptp = reader.Int("ptp");
}

}  // namespace Kestrum::Velquin
