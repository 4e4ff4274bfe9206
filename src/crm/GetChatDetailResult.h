#pragma once
#include "crm/LMDownMessage2.h"
#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// One chat record (840) with its transcript. Process stores it on the visitor that has
// the chat and raises OnGetChatDetailDone; a record without a chat ID raises nothing.
class GetChatDetailResult : public LMDownMessage2 {
public:
    GetChatDetailResult() : LMDownMessage2(840) {}
    void ContinueRestore(const DownElement& element) override;
    void Process(TCRMManager& manager) override;

    ChatDetail Chat;
};

}  // namespace Kestrum::Velquin
