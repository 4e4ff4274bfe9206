#pragma once
#include <string>
#include <vector>

#include "crm/LMDownMessage2.h"
#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// A page of card entries (839): the answer to the card searches. Process drops entries
// without a usable contact ID and the visitor's own card (correcting the paging numbers),
// keeping the rest in Contacts; for the single card of a visitor (action 1) it sets the
// visitor's card ID and name and asks for the card.
class ListContactDescResult : public LMDownMessage2 {
public:
    ListContactDescResult() : LMDownMessage2(839) {}
    // An empty result of a request that got no usable answer.
    ListContactDescResult(std::string visitorId, int action);

    void ContinueRestore(const DownElement& element) override;
    void Process(TCRMManager& manager) override;

    std::string VisitorId;
    int Action = 0;
    int Total = 0;
    int PageCount = 0;
    int CurrentPage = 0;
    int PageSize = 0;
    std::vector<ContactDesc> Contacts;

private:
    void Drop(const std::string& reason, const ContactDesc& entry);
};

}  // namespace Kestrum::Velquin
