#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// What the walk of one long-poll batch (DownBatchWalker) needs of the receiving thread:
// where the time stamps go and how the message objects are delivered. The walk calls it
// on the thread that walks the batch, in the order of the steps below.
class DownBatchSink {
public:
    virtual ~DownBatchSink() = default;

    // First: the reply goes to the log ("ReceiveMsg::"), with its secrets masked. A sink
    // that has masked this reply for a line of its own already logs that text instead.
    virtual void LogReply(const std::string& reply);

    // Pass 1: the `tm` of each message (an element whose `tp` and `tm` read as numbers,
    // MessageStamp), in document order (what the thread's lastMsgTime follows). A batch may
    // give none.
    virtual void SetLastMsgTime(int64_t tm) = 0;
    // Pass 1, before SetLastMsgTime: whether `tm` can be a message's time stamp. A message
    // whose `tm` cannot is skipped, as an element that is no message, and gives no time
    // stamp; the sink logs why.
    virtual bool IsPlausibleTime(int64_t tm) {
        (void)tm;
        return true;
    }
    // The reply did not load even after the repair and held no message that is whole by
    // itself (whole ones are delivered as a batch, and their `tm` go to SetLastMsgTime).
    // `times` holds the time stamps of the pieces at the top of the reply that a time stamp
    // may be taken from, in document order, each as a start tag with its `tm` alone
    // ("<m tm=\"41\"/>"): up to its last broken piece, so that it skips no message that may
    // still come whole, never a `tm` inside a piece, and only those of messages. Empty when
    // there is none.
    virtual void RecoverLastMsgTime(const std::string& times) = 0;
    // Returns once the main window exists; called before the first skill list of pass 1
    // and before pass 2, never for a batch without messages.
    virtual void WaitForMainWindow() = 0;
    // The channel's base URL, stamped on every message of pass 2 (read once per batch).
    virtual std::string GetBaseUrl() = 0;

    // Before pass 2: at most `count` objects follow (a sink that keeps them makes room).
    virtual void ExpectMessages(size_t count) { (void)count; }

    // A skill list (852), found in pass 1: sent at once, untimed, without server URL.
    virtual void SendSkills(std::unique_ptr<LMDownMessage> message) = 0;
    // Pass 2, in ascending type code: the timed send (groups and most codes) ...
    virtual void Send(std::unique_ptr<LMDownMessage> message) = 0;
    // ... and the post (the library codes 816, 827, 834, 848).
    virtual void Post(std::unique_ptr<LMDownMessage> message) = 0;
    // After each element of a one-by-one code whose step did not fail (whether it made an
    // object or not): the pause check. `nodeCount` is the number of the root's child nodes.
    virtual void AfterElement(int32_t tp, size_t nodeCount) = 0;
};

}  // namespace Kestrum::Velquin
