#pragma once
#include <map>
#include <mutex>
#include <utility>

#include "platform/SecretStore.h"

namespace Kestrum::Platform {

// A secret store held in memory, for tests. It can be made unavailable to play a
// desktop without a reachable Secret Service.
class SecretStoreMemory : public SecretStore {
public:
    explicit SecretStoreMemory(bool available = true) : available_(available) {}

    bool Available() override;
    bool Store(const SecretKey& key, std::string_view secret) override;
    std::optional<std::string> Lookup(const SecretKey& key) override;
    bool Remove(const SecretKey& key) override;

    void SetAvailable(bool available);
    // Number of secrets held.
    size_t Size();

private:
    std::mutex mutex_;
    bool available_;
    std::map<std::pair<std::string, std::string>, std::string> secrets_;
};

}  // namespace Kestrum::Platform
