/*
 * Builds command 3004's request, a GET to UpQuery::kOperatorServer whose single key, ph, carries
 * the stored phone number through AsIs.
 */
#include "protocol/up/ClosePhoneVisitorChat.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

ClosePhoneVisitorChat::ClosePhoneVisitorChat(std::string phone)
    : LMUpMessage(kCode), phone_(std::move(phone)) {}

std::string ClosePhoneVisitorChat::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).AsIs("ph", phone_).Str();
}

}  // namespace Kestrum::Velquin
