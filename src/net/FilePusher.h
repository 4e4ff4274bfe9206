#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "net/ChannelEnvironment.h"

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Velquin {

class ChannelState;
class LMUpMessage;
class PushFile;

// Sends one file into a chat: the file-push command (331) travels as the raw body of one
// POST on a request object of its own, on a thread of its own, so several files may go up
// at once beside the channel's other threads. The outcome goes to the done closure (the
// sending thread's, which answers the command to the main window): success when the server
// answered exactly "1". Runs from construction; the destructor cuts an upload in flight
// short and waits for the thread.
class FilePusher {
public:
    using DoneClosure = std::function<void(std::unique_ptr<LMUpMessage> command, bool success)>;

    // `command` is a PushFile (anything else fails without a request). `ownChannel` serves
    // the push when the environment has no session object to look the command's server URL
    // up in, provided the URLs agree.
    FilePusher(std::unique_ptr<LMUpMessage> command, DoneClosure onDone,
               std::shared_ptr<ChannelEnvironment> env, std::shared_ptr<ChannelState> ownChannel);
    ~FilePusher();
    FilePusher(const FilePusher&) = delete;
    FilePusher& operator=(const FilePusher&) = delete;

    bool Finished() const { return finished_.load(); }
    // Cuts the upload short (it then fails); does not wait.
    void Abort();
    void Join();

private:
    void Execute();
    bool Push(PushFile& command);
    std::shared_ptr<ChannelState> FindChannel(const std::string& serverUrl) const;

    std::unique_ptr<LMUpMessage> command_;
    DoneClosure onDone_;
    std::shared_ptr<ChannelEnvironment> env_;
    std::shared_ptr<ChannelState> ownChannel_;
    std::shared_ptr<Platform::StopSignal> stop_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace Kestrum::Velquin
