#pragma once
#include "crm/LMDownMessage2.h"
#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// One contact card (838): the answer to a card look-up. Process stores it on its visitor
// and raises OnGetContactDetailDone.
class GetContactDetailResult : public LMDownMessage2 {
public:
    GetContactDetailResult() : LMDownMessage2(838) {}
    void ContinueRestore(const DownElement& element) override;
    void Process(TCRMManager& manager) override;

    ContactDetail Card;
};

}  // namespace Kestrum::Velquin
