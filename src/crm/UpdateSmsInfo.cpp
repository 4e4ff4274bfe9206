/*
 * Sends the five evaluation fields as text. On the reply, it raises the manager's chat-evaluation
 * event with the SMS id and whether the update succeeded.
 */
#include "crm/UpdateSmsInfo.h"

#include "crm/TCRMManager.h"

namespace Kestrum::Velquin {

Net::FormFields UpdateSmsInfo::Fields() const {
    return {{"PhoneNumber", Text(PhoneNumber)},
            {"smsId", Text(SmsId)},
            {"topic", Text(Topic)},
            {"grade", Text(Grade)},
            {"remark", Text(Remark)}};
}

void UpdateSmsInfo::Execute(TCRMManager& manager) {
    manager.OnEvaluateChatDone.Raise(SmsId, UpdateOk());
}

}  // namespace Kestrum::Velquin
