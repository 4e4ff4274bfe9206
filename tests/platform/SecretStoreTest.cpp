/*
 * Tests the secret store interface through its in-memory and libsecret-backed implementations. It
 * covers JoinKey's escaping of key parts; storing, replacing and removing secrets by kind and key;
 * a store marked unavailable that refuses every call; and the process-wide instance set with Set
 * and read with Get. The libsecret test points the session bus at an address that cannot be
 * reached, and then at none, so every call must fail.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/SecretStore.h"
#include "platform/SecretStoreLibsecret.h"
#include "platform/SecretStoreMemory.h"

using namespace Kestrum::Platform;

namespace {

TEST(SecretStore, JoinKeyNeverMakesTwoListsOfPartsEqual) {
    EXPECT_EQ(SecretStore::JoinKey({"acme", "alice"}), "acme/alice");
    // Parts are joined with '/', and a '/' inside a part is escaped, so cutting the same
    // characters into parts at different places never gives the same key.
    EXPECT_NE(SecretStore::JoinKey({"a/b", "c"}), SecretStore::JoinKey({"a", "b/c"}));
    EXPECT_NE(SecretStore::JoinKey({"a%2Fb", "c"}), SecretStore::JoinKey({"a/b", "c"}));
    // '%' becomes %25 and '/' becomes %2F, so a literal %2F in a part cannot pass for an escaped
    // slash.
    EXPECT_EQ(SecretStore::JoinKey({"50%", "x/y"}), "50%25/x%2Fy");
    // Two empty parts still give their separator, so the number of parts can be told from the key.
    EXPECT_EQ(SecretStore::JoinKey({"", ""}), "/");
}

TEST(SecretStore, MemoryStoreKeepsSecretsApartByKindAndKey) {
    SecretStoreMemory store;
    EXPECT_TRUE(store.Available());
    EXPECT_TRUE(store.Store({"login", "a/b"}, "one"));
    EXPECT_TRUE(store.Store({"proxy", "a/b"}, "two"));
    EXPECT_TRUE(store.Store({"login", "a/b"}, "three"));  // replaces
    EXPECT_EQ(store.Lookup({"login", "a/b"}), "three");
    EXPECT_EQ(store.Lookup({"proxy", "a/b"}), "two");
    EXPECT_EQ(store.Lookup({"login", "a/c"}), std::nullopt);
    EXPECT_TRUE(store.Remove({"login", "a/b"}));
    // Removing a key that is already gone still counts as success.
    EXPECT_TRUE(store.Remove({"login", "a/b"}));  // already gone
    EXPECT_EQ(store.Lookup({"login", "a/b"}), std::nullopt);
    // Only the proxy entry remains, because the same key under another kind is a separate secret.
    EXPECT_EQ(store.Size(), 1u);
}

TEST(SecretStore, UnavailableMemoryStoreKeepsNothing) {
    SecretStoreMemory store(false);
    EXPECT_FALSE(store.Available());
    EXPECT_FALSE(store.Store({"login", "k"}, "s"));
    EXPECT_EQ(store.Lookup({"login", "k"}), std::nullopt);
    EXPECT_FALSE(store.Remove({"login", "k"}));
    EXPECT_EQ(store.Size(), 0u);
}

TEST(SecretStore, ProcessWideStoreCanBeReplaced) {
    auto owned = std::make_unique<SecretStoreMemory>();
    SecretStoreMemory* memory = owned.get();
    SecretStore::Set(std::move(owned));
    EXPECT_EQ(&SecretStore::Get(), memory);
    EXPECT_TRUE(SecretStore::Get().Store({"proxy", "h/u"}, "pw"));
    EXPECT_EQ(memory->Lookup({"proxy", "h/u"}), "pw");
    SecretStore::Set(std::make_unique<SecretStoreMemory>());
    EXPECT_NE(&SecretStore::Get(), memory);
}

TEST(SecretStore, SecretServiceWithoutABusIsUnavailableAndQuiet) {
    // A session bus that cannot be reached, then none at all: every call reports
    // failure instead of throwing or blocking.
    for (const char* address : {"unix:path=/nonexistent/velquin-test-bus", ""}) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        // Each pass builds a fresh store, so the bus address is read again after setenv.
        SecretStoreLibsecret store;
        EXPECT_FALSE(store.Available()) << address;
        EXPECT_FALSE(store.Store({"login", "k"}, "s"));
        EXPECT_EQ(store.Lookup({"login", "k"}), std::nullopt);
        EXPECT_FALSE(store.Remove({"login", "k"}));
    }
}

}  // namespace
