#include "platform/SecretStoreLibsecret.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace Kestrum::Platform {
namespace {

const SecretSchema* Schema() {
    static const SecretSchema schema = {SecretStoreLibsecret::kSchemaName,
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Without a bus address GLib would try to launch a bus of its own; only go to D-Bus
// when the session names one.
bool SessionBusKnown() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

bool Probe() {
    if (!SessionBusKnown()) return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        if (error) g_error_free(error);
        return false;
    }
    bool ok = secret_service_ensure_session_sync(service, nullptr, &error);
    if (error) g_error_free(error);
    g_object_unref(service);
    return ok;
}

}  // namespace

bool SecretStoreLibsecret::Available() {
    std::lock_guard lock(mutex_);
    if (!available_) {
        try {
            available_ = Probe();
        } catch (...) {
            available_ = false;
        }
    }
    return *available_;
}

bool SecretStoreLibsecret::Store(const SecretKey& key, std::string_view secret) {
    if (!Available()) return false;
    try {
        std::string label = "Velquin " + key.kind + " password";
        std::string value(secret);
        GError* error = nullptr;
        gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                 value.c_str(), nullptr, &error, "kind",
                                                 key.kind.c_str(), "key", key.key.c_str(), nullptr);
        if (error) g_error_free(error);
        return ok;
    } catch (...) {
        return false;
    }
}

std::optional<std::string> SecretStoreLibsecret::Lookup(const SecretKey& key) {
    if (!Available()) return std::nullopt;
    try {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(
            Schema(), nullptr, &error, "kind", key.kind.c_str(), "key", key.key.c_str(), nullptr);
        if (error) g_error_free(error);
        if (!found) return std::nullopt;
        std::unique_ptr<gchar, void (*)(gchar*)> owned(found, secret_password_free);
        return std::string(owned.get());
    } catch (...) {
        return std::nullopt;
    }
}

bool SecretStoreLibsecret::Remove(const SecretKey& key) {
    if (!Available()) return false;
    try {
        GError* error = nullptr;
        secret_password_clear_sync(Schema(), nullptr, &error, "kind", key.kind.c_str(), "key",
                                   key.key.c_str(), nullptr);
        // Nothing matching is no error: the secret is gone either way.
        bool ok = error == nullptr;
        if (error) g_error_free(error);
        return ok;
    } catch (...) {
        return false;
    }
}

}  // namespace Kestrum::Platform
