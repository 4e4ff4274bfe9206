#pragma once
#include <cstdint>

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

protected:
    explicit LMDownMessage2(int32_t tp) : LMDownMessage(tp) {}
    void MarkRead() { read_ = true; }

private:
    bool read_ = false;
};

}  // namespace Kestrum::Velquin
