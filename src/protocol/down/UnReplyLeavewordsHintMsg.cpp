/*
 * Reads the count of unanswered leave-word messages as an integer from the element's ln attribute.
 */
#include "protocol/down/UnReplyLeavewordsHintMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void UnReplyLeavewordsHintMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "UnReplyLeavewordsHintMsg");
    ln = reader.Int("ln");
}

}  // namespace Kestrum::Velquin
