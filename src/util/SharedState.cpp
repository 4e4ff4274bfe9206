/*
 * Keeps the edition code in an atomic and the chosen server URL in a string under a mutex, so any
 * thread reads a whole value.
 */
#include "util/SharedState.h"

#include <atomic>
#include <mutex>

namespace Kestrum::Velquin {
namespace {
// Reads 10 until SetEditionCode stores another code.
std::atomic<int> g_edition{10};
std::mutex g_urlMutex;
std::string g_chosenUrl;
}  // namespace

int GetEditionCode() {
    return g_edition.load();
}
void SetEditionCode(int code) {
    g_edition.store(code);
}

std::string GetChosenServerUrl() {
    std::lock_guard lock(g_urlMutex);
    return g_chosenUrl;
}

void SetChosenServerUrl(std::string url) {
    std::lock_guard lock(g_urlMutex);
    g_chosenUrl = std::move(url);
}

}  // namespace Kestrum::Velquin
