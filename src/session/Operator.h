#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "protocol/down/PermissionFlags.h"

namespace Kestrum::Velquin {

// One operator of the company: the logged-in operator's own record or a colleague's,
// keyed by its ID in the session object's operator map. Changed on the GUI thread; the
// chat count is also read by the receiving thread (to pick its poll interval), so it is
// atomic.
class Operator {
public:
    static constexpr int32_t kRoleAdministrator = 5;
    static constexpr int32_t kRoleOperator = 4;
    static constexpr int32_t kStatusOffline = 0;
    static constexpr int32_t kStatusOnline = 1;
    static constexpr int32_t kStatusBusy = 2;
    static constexpr int32_t kStatusAway = 3;
    static constexpr int32_t kStatusHidden = 4;

    Operator() = default;
    explicit Operator(std::string id) : id_(std::move(id)) {}
    Operator(const Operator&) = delete;
    Operator& operator=(const Operator&) = delete;

    // The operator ID as typed at login.
    const std::string& GetLoginId() const { return loginId_; }
    void SetLoginId(std::string id) { loginId_ = std::move(id); }
    // The server's ID of the operator (the login answer's `oid`); the operator map's key.
    const std::string& GetId() const { return id_; }
    void SetId(std::string id) { id_ = std::move(id); }
    // The password in the form the login window sends it (scrambled).
    const std::string& GetPassword() const { return password_; }
    void SetPassword(std::string password) { password_ = std::move(password); }
    // 5 for an administrator, 4 otherwise.
    int32_t GetRole() const { return role_; }
    void SetRole(int32_t role) { role_ = role; }
    // 0 offline, 1 online, 2 busy, 3 away, 4 hidden.
    int32_t GetStatus() const { return status_; }
    void SetStatus(int32_t status) { status_ = status; }
    const PermissionFlags& GetPermissions() const { return permissions_; }
    void SetPermissions(const PermissionFlags& permissions) { permissions_ = permissions; }
    // The number of chats the operator has at the moment.
    int32_t GetChatCount() const { return chatCount_.load(std::memory_order_relaxed); }
    void SetChatCount(int32_t count) { chatCount_.store(count, std::memory_order_relaxed); }

private:
    std::string loginId_;
    std::string id_;
    std::string password_;
    int32_t role_ = 0;
    int32_t status_ = kStatusOffline;
    PermissionFlags permissions_;
    std::atomic<int32_t> chatCount_{0};
};

}  // namespace Kestrum::Velquin
