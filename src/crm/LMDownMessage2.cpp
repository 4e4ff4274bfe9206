/*
 * Reads a message together with its children and, by default, reduces that to the plain
 * ContinueRestore.
 */
#include "crm/LMDownMessage2.h"

namespace Kestrum::Velquin {

void LMDownMessage2::RestoreWithChildren(const FlatBatch& batch) {
    // The batch must hold at least one element: the first is the message itself, the rest are its
    // children in order.
    const FlatElement& message = batch.Elements().front();
    ReadTypeAndTime(message.tp, message.tm);
    const DownElement element(message, batch.Attributes(message));
    ContinueRestoreWithChildren(element, batch.Elements().subspan(1), batch);
}

void LMDownMessage2::ContinueRestoreWithChildren(const DownElement& element,
                                                 std::span<const FlatElement>,
                                                 const FlatBatch&) {
    // The default ignores the children and the batch and reads the message element alone.
    ContinueRestore(element);
}

}  // namespace Kestrum::Velquin
