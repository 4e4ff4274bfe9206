#include "platform/SecretStore.h"

#include <mutex>

#include "platform/SecretStoreLibsecret.h"

namespace Kestrum::Platform {
namespace {

std::mutex g_storeMutex;
std::unique_ptr<SecretStore> g_store;

}  // namespace

SecretStore& SecretStore::Get() {
    std::lock_guard lock(g_storeMutex);
    if (!g_store) g_store = std::make_unique<SecretStoreLibsecret>();
    return *g_store;
}

void SecretStore::Set(std::unique_ptr<SecretStore> store) {
    std::lock_guard lock(g_storeMutex);
    g_store = std::move(store);
}

std::string SecretStore::JoinKey(std::initializer_list<std::string_view> parts) {
    std::string out;
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) out.push_back('/');
        first = false;
        for (char c : part) {
            if (c == '%')
                out.append("%25");
            else if (c == '/')
                out.append("%2F");
            else
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace Kestrum::Platform
