#pragma once
#include <memory>
#include <string>

namespace Kestrum::Velquin {

class ChannelState;
class LMUpMessage;

// What the session object uses of one server's channel: posting commands, its base URL and
// session ID, starting, pausing and stopping its threads, and its poll rate. The channel
// controller implements it; tests put fakes in the session's channel map.
class AgentChannel {
public:
    virtual ~AgentChannel() = default;

    // Hands a command to the channel; it comes back once as a command result (1126).
    // False when the channel can no longer send (the command is then answered with 0).
    virtual bool PostCommand(std::unique_ptr<LMUpMessage> command) = 0;
    virtual std::string GetBaseUrl() const = 0;
    virtual void SetBaseUrl(std::string url) = 0;
    virtual std::string GetSessionId() const = 0;
    virtual void SetSessionId(std::string id) = 0;
    // Lifts one pause of the sending and then the receiving thread.
    virtual void Activate() = 0;
    // Adds one pause to the sending and then the receiving thread.
    virtual void Deactivate() = 0;
    // Ends the channel's threads; does not wait.
    virtual void Stop() = 0;
    // After Stop: true once the sending thread has ended, that is, once every command
    // posted before Stop has been sent (or failed). A channel without threads has none.
    virtual bool SendingEnded() const { return true; }
    // The factor of the receiving thread's poll pauses (0.5 in the tray, 1 when shown).
    virtual void SetPollRate(float rate) = 0;
    // The state shared with the channel's workers; null for a channel without threads.
    virtual std::shared_ptr<ChannelState> GetChannelState() const { return nullptr; }
};

}  // namespace Kestrum::Velquin
