#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/down/PermissionFlags.h"

namespace Kestrum::Velquin {

class ChattingActivity;

// One operator of the company: the logged-in operator's own record or a colleague's,
// keyed by its ID in the session object's operator map. Changed on the GUI thread; the
// chat count is also read by the receiving thread (to pick its poll interval), so it is
// atomic. The tree entries that show an operator belong to the operator tree.
class Operator : public std::enable_shared_from_this<Operator> {
public:
    static constexpr int32_t kRoleAdministrator = 5;
    static constexpr int32_t kRoleOperator = 4;
    static constexpr int32_t kStatusOffline = 0;
    static constexpr int32_t kStatusOnline = 1;
    static constexpr int32_t kStatusBusy = 2;
    static constexpr int32_t kStatusAway = 3;
    static constexpr int32_t kStatusHidden = 4;
    // The position of the right to take chats among the permission flags.
    static constexpr size_t kTakeChatsFlag = PermissionFlags::kTakeChats;

    Operator() = default;
    explicit Operator(std::string id) : OperatorID(std::move(id)) {}
    Operator(const Operator&) = delete;
    Operator& operator=(const Operator&) = delete;

    // The number of chats the operator has at the moment.
    int32_t GetChatCount() const { return ChatCount.load(std::memory_order_relaxed); }
    void SetChatCount(int32_t count) { ChatCount.store(count, std::memory_order_relaxed); }
    // What the operator may: an administrator everything, anyone else what the flag says.
    bool May(PermissionFlags::Flag flag) const {
        return Role == kRoleAdministrator || Permissions.Get(flag);
    }
    bool MayTakeChats() const { return May(PermissionFlags::kTakeChats); }

    // The own operator only: the ID typed at login and the password in the form the login
    // window sends it (scrambled), kept for relogins and never logged.
    std::string LoginID;
    std::string OperatorID;
    std::string LoginPassword;
    int32_t Role = kRoleOperator;
    std::string Name;
    std::string GroupID;
    std::string Email;
    std::string Phone;
    std::string Skills;  // skill-group IDs separated by "|"
    // 0 offline, 1 online, 2 busy, 3 away, 4 hidden; changed by the session object's
    // SetOperatorStatus (and a login).
    int32_t Status = kStatusOffline;
    bool Monitored = false;
    std::atomic<int32_t> ChatCount{0};
    PermissionFlags Permissions;
    // The chats belong to the session object's ActivityList.
    std::vector<ChattingActivity*> EndedChats;
    std::vector<ChattingActivity*> Chats;
};

// The status texts the console shows: 0 "离线", 1 "联机", 2 "忙碌", 3 "离开", 4 "隐身";
// "" for any other number.
const char* OperatorStatusText(int32_t status);

}  // namespace Kestrum::Velquin
