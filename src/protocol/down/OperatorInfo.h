#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/PermissionFlags.h"

namespace Kestrum::Velquin {

// The state and details of one operator: an entry of OperatorStatusInfoGroup (804).
struct OperatorInfo {
    std::string oid;              // operator ID
    std::string gid;              // group ID
    int32_t otp = 0;              // operator type (5 an administrator)
    std::string ona;              // name
    std::string em;               // e-mail address
    std::string ph;               // phone number
    int32_t sta = 0;              // status; -1 leaves the known status unchanged
    std::string skillID;          // skill groups, separated by "|"
    PermissionFlags permissions;  // from the `plg` list
};

}  // namespace Kestrum::Velquin
