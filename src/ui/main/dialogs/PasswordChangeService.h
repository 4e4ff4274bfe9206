#pragma once
#include <string>

#include "util/Event.h"

namespace Kestrum::Velquin {

// What the change-password dialog needs of the session: the action that posts the
// change to the server, and the event that brings the server's answer (true: the
// server took the new password).
class PasswordChangeService {
public:
    virtual ~PasswordChangeService() = default;
    virtual void ActionChangePassword(const std::string& oldPassword,
                                      const std::string& newPassword) = 0;
    virtual Util::Event<bool>& ChangePasswordDone() = 0;
};

}  // namespace Kestrum::Velquin
