#pragma once
#include "platform/RemoteHelpLauncher.h"

namespace Kestrum::Ui {

// Starts the remote-help program detached (StartProgram): the program and its arguments as
// a list, no shell in between.
class QtRemoteHelpLauncher : public Platform::RemoteHelpLauncher {
public:
    bool Start(const std::string& program, const std::vector<std::string>& arguments) override;
};

}  // namespace Kestrum::Ui
