#include "platform/SecretStoreMemory.h"

namespace Kestrum::Platform {

bool SecretStoreMemory::Available() {
    std::lock_guard lock(mutex_);
    return available_;
}

bool SecretStoreMemory::Store(const SecretKey& key, std::string_view secret) {
    std::lock_guard lock(mutex_);
    if (!available_) return false;
    secrets_[{key.kind, key.key}] = std::string(secret);
    return true;
}

std::optional<std::string> SecretStoreMemory::Lookup(const SecretKey& key) {
    std::lock_guard lock(mutex_);
    if (!available_) return std::nullopt;
    auto it = secrets_.find({key.kind, key.key});
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
}

bool SecretStoreMemory::Remove(const SecretKey& key) {
    std::lock_guard lock(mutex_);
    if (!available_) return false;
    secrets_.erase({key.kind, key.key});
    return true;
}

void SecretStoreMemory::SetAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

size_t SecretStoreMemory::Size() {
    std::lock_guard lock(mutex_);
    return secrets_.size();
}

}  // namespace Kestrum::Platform
