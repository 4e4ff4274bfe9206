#include "platform/RemoteHelpLauncher.h"

#include <mutex>

namespace Kestrum::Platform {
namespace {

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Before the user interface has installed its launcher nothing is started.
class NoLauncher : public RemoteHelpLauncher {
public:
    bool Start(const std::string&, const std::vector<std::string>&) override { return false; }
};

std::mutex g_launcherMutex;
std::unique_ptr<RemoteHelpLauncher> g_launcher;

}  // namespace

bool RemoteHelpLauncher::IsInstalled(const std::string& folder) const {
    return !IsBlank(folder);
}

RemoteHelpLauncher& GetRemoteHelpLauncher() {
    std::lock_guard lock(g_launcherMutex);
    if (!g_launcher) g_launcher = std::make_unique<NoLauncher>();
    return *g_launcher;
}

void SetRemoteHelpLauncher(std::unique_ptr<RemoteHelpLauncher> launcher) {
    std::lock_guard lock(g_launcherMutex);
    g_launcher = std::move(launcher);
}

bool RecordingRemoteHelpLauncher::IsInstalled(const std::string& folder) const {
    return installed && RemoteHelpLauncher::IsInstalled(folder);
}

bool RecordingRemoteHelpLauncher::Start(const std::string& program,
                                        const std::vector<std::string>& arguments) {
    starts.push_back({program, arguments});
    return started;
}

}  // namespace Kestrum::Platform
