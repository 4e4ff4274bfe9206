/*
 * Sends the subject XML as the msgContent field and reports UpdateOk to Answer, if one is set.
 */
#include "crm/UpdateChatSubject.h"

#include "crm/TCRMManager.h"

namespace Kestrum::Velquin {

Net::FormFields UpdateChatSubject::Fields() const {
    return {{"msgContent", Text(Xml)}};
}

void UpdateChatSubject::Execute(TCRMManager&) {
    if (Answer) Answer(UpdateOk());
}

}  // namespace Kestrum::Velquin
