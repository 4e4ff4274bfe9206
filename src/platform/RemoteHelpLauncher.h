#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Kestrum::Platform {

// The remote-help program on this machine: whether it is installed, and starting it.
// The program is started with an argument list, never through a shell. The user
// interface installs the real launcher at start-up; until then nothing is started.
class RemoteHelpLauncher {
public:
    virtual ~RemoteHelpLauncher() = default;
    // Whether the program is installed in `folder` (the setting; blank means it is not).
    virtual bool IsInstalled(const std::string& folder) const;
    // Starts `program` detached with `arguments`; false when it could not be started.
    virtual bool Start(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// The process's launcher; one that starts nothing until another is set.
RemoteHelpLauncher& GetRemoteHelpLauncher();
void SetRemoteHelpLauncher(std::unique_ptr<RemoteHelpLauncher> launcher);

// A fake for tests: records every start and answers with `started`; the folders it
// counts as installed are any non-blank folder unless `installed` says otherwise.
class RecordingRemoteHelpLauncher : public RemoteHelpLauncher {
public:
    struct Start_ {
        std::string program;
        std::vector<std::string> arguments;
        bool operator==(const Start_&) const = default;
    };
    bool IsInstalled(const std::string& folder) const override;
    bool Start(const std::string& program, const std::vector<std::string>& arguments) override;

    std::vector<Start_> starts;
    bool started = true;
    bool installed = true;
};

}  // namespace Kestrum::Platform
