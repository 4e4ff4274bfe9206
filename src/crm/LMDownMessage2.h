#pragma once
#include <cstdint>
#include <span>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

class TCRMManager;

// The base of the record results: a server message that, once read, is applied to the
// session's visitors and reported through one of the record manager's events. Made,
// processed and deleted on the GUI thread.
class LMDownMessage2 : public LMDownMessage {
public:
    // Applies the result and raises the manager's event.
    virtual void Process(TCRMManager& manager) = 0;

    // True once ContinueRestore began reading an element (a reply that does not load as
    // XML leaves it false).
    bool WasRead() const { return read_; }
    // Whether a reply in the plain form is best read by the fast reader (records with many
    // flat entries, a transcript); a deep tree is read faster by the parser's tree.
    virtual bool ReadsFlat() const { return true; }
    // Whether the fast reader best reads the message together with its child elements, in
    // one pass (a list of entries): RestoreWithChildren then reads it.
    virtual bool ReadsChildren() const { return false; }

    // Reads a reply read by FlatBatch::ReadMessageWithChildren: `tp` and `tm` of the
    // message as RestoreElement reads them, then the class's fields with
    // ContinueRestoreWithChildren. Only for a class whose ReadsChildren is true.
    void RestoreWithChildren(const FlatBatch& batch);

protected:
    explicit LMDownMessage2(int32_t tp) : LMDownMessage(tp) {}
    void MarkRead() { read_ = true; }
    // Reads the class's fields from the message element and its child elements, whose
    // attributes are in `batch`; gives the same result as ContinueRestore on the element.
    virtual void ContinueRestoreWithChildren(const DownElement& element,
                                             std::span<const FlatElement> children,
                                             const FlatBatch& batch);

private:
    bool read_ = false;
};

}  // namespace Kestrum::Velquin
