/*
 * Reads the phone number of an ended SMS conversation from the element's ph attribute.
 */
#include "protocol/down/SmsExpireMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void SmsExpireMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "SmsExpireMsg");
    ph = reader.Text("ph");
}

}  // namespace Kestrum::Velquin
