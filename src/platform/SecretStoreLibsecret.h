#pragma once
#include <mutex>
#include <optional>

#include "platform/SecretStore.h"

namespace Kestrum::Platform {

// The desktop's Secret Service through libsecret. Secrets are filed under the schema
// "org.kestrum.velquin.Password" with the attributes "kind" and "key" of a SecretKey,
// in the default collection.
class SecretStoreLibsecret : public SecretStore {
public:
    static constexpr const char* kSchemaName = "org.kestrum.velquin.Password";

    // True when a session bus is known and the Secret Service on it opens a session.
    // Asked once; the answer is kept for the life of the object.
    bool Available() override;
    bool Store(const SecretKey& key, std::string_view secret) override;
    std::optional<std::string> Lookup(const SecretKey& key) override;
    bool Remove(const SecretKey& key) override;

private:
    std::mutex mutex_;
    std::optional<bool> available_;
};

}  // namespace Kestrum::Platform
