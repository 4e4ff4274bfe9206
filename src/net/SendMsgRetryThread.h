#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "net/ChannelCommandThread.h"
#include "net/HttpRequest.h"

namespace Kestrum::Velquin {

// One of a channel's three retry threads: A sends chat lines, pushes and SMS lines; B the
// library uploads, frequently used files and multi-party chat commands; C picking a visitor
// and the transfers. The sending thread forwards each such command here; the thread sends
// it with the retrying message POST or GET of the HTTP layer (up to three tries with a
// growing read time-out) and answers it. Each group keeps its commands in order, and a
// chat line never waits behind an upload. Runs (unpaused) from construction.
class SendMsgRetryThread : public ChannelCommandThread {
public:
    enum class Id { A, B, C };

    // How one code is sent: the thread, the request, and the retry values (read time-out of
    // the first try, its growth after each failed try, and the request object's interval).
    struct Route {
        Id thread;
        bool get;  // Get_MSG instead of Post_MSG
        int readTimeoutMs;
        int incrementMs;
        int intervalMs;
    };
    // The route of a code; empty for a code no retry thread takes.
    static std::optional<Route> RouteOf(int32_t code);
    // A command's form fields as the HTTP layer posts them.
    static Net::FormFields FieldsOf(const LMUpMessage& command);

    SendMsgRetryThread(Id id, std::shared_ptr<ChannelState> channel,
                       std::shared_ptr<ChannelEnvironment> env);
    ~SendMsgRetryThread() override;

    Id GetId() const { return id_; }

protected:
    void Handle(std::unique_ptr<LMUpMessage>& command) override;
    void LogHandlerException(const std::string& what) override;
    void LogBeforeWait() override;
    void LogAfterWait() override;

private:
    std::string BaseUrl();
    int32_t Send(const LMUpMessage& command, const Route& route);
    void Post_SENDMSG(std::unique_ptr<LMUpMessage>& command);
    void Post_PUSH(std::unique_ptr<LMUpMessage>& command);
    void Post_SENDSMSMSG(std::unique_ptr<LMUpMessage>& command);
    void Get_SENDFREUFILE(std::unique_ptr<LMUpMessage>& command);
    void Common(std::unique_ptr<LMUpMessage>& command, const Route& route);

    Id id_;
};

}  // namespace Kestrum::Velquin
