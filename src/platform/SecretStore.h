#pragma once
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrum::Platform {

// Where one secret is filed: a kind ("login", "proxy") and a key within that kind.
struct SecretKey {
    std::string kind;
    std::string key;
};

// The desktop's store of secrets (remembered passwords). Every call is synchronous and
// never throws; a store that cannot be reached reports itself unavailable, stores
// nothing and finds nothing.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // True when secrets can be stored and found.
    virtual bool Available() = 0;
    // Files the secret under the key, replacing an older one; false when not stored.
    virtual bool Store(const SecretKey& key, std::string_view secret) = 0;
    virtual std::optional<std::string> Lookup(const SecretKey& key) = 0;
    // Removes the secret; true when it is gone afterwards (also when it never was).
    virtual bool Remove(const SecretKey& key) = 0;

    // The process-wide store. Until Set is called it is the Secret Service store.
    static SecretStore& Get();
    // Replaces the process-wide store (start-up and tests; not while others use it).
    static void Set(std::unique_ptr<SecretStore> store);

    // Joins parts into one key that no other list of parts gives: "%" and "/" inside a
    // part are written "%25" and "%2F", and the parts are joined with "/".
    static std::string JoinKey(std::initializer_list<std::string_view> parts);
};

}  // namespace Kestrum::Platform
