/*
 * Picks the cheapest reader the result accepts: the form with children first, then the first
 * element of a flat batch, and otherwise the full Restore.
 */
#include "crm/RecordReply.h"

#include "crm/LMDownMessage2.h"
#include "protocol/down/DownElement.h"
#include "protocol/down/FlatBatch.h"
#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

void RestoreRecordReply(LMDownMessage2& result, const std::string& reply) {
    FlatBatch flat;
    if (result.ReadsChildren() && flat.ReadMessageWithChildren(reply)) {
        result.RestoreWithChildren(flat);
        return;
    }
    // An empty flat batch falls through to Restore. Only the first element of a non-empty batch is
    // read.
    if (result.ReadsFlat() && flat.Read(reply) && !flat.Elements().empty()) {
        const FlatElement& element = flat.Elements().front();
        const DownElement down(element, flat.Attributes(element));
        result.RestoreElement(down);
        return;
    }
    result.Restore(reply);
}

}  // namespace Kestrum::Velquin
