/*
 * Builds the password-change request: the old and the new password both go into the
 * operator-server URL query, each added through Utf8.
 */
#include "protocol/up/ChangePassword.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

ChangePassword::ChangePassword(std::string oldPassword, std::string newPassword)
    : LMUpMessage(kCode),
      oldPassword_(std::move(oldPassword)),
      newPassword_(std::move(newPassword)) {}

std::string ChangePassword::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .Utf8("oldPassword", oldPassword_)
        .Utf8("newPassword", newPassword_)
        .Str();
}

}  // namespace Kestrum::Velquin
