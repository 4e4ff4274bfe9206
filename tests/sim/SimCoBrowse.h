#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimChatServer.h"

namespace Kestrum::Sim {

// The co-browse and remote-assistance traffic of the simulated server: command 550 answers
// with a co-browse ID, 555 with "1", the co-browse aid page is served (the embedded browser's
// request is recorded with its cookie), 361 and 3012 take the default answer "1", and the
// visitor's remote-assistance answers (message 8015) are queued on demand.
class SimCoBrowse {
public:
    static constexpr const char* kAidPagePath = "/cb/aid/VelquinCBAid.jsp";
    static constexpr const char* kAidPageBody =
        "<html><head><title>co-browse</title></head><body>co-browse aid</body></html>";

    explicit SimCoBrowse(SimChatServer& server) : server_(server) {}

    // Answers the next starts with `coBrowseId` (any text: a test may send a bad one) and
    // serves the aid page.
    void Serve(const std::string& coBrowseId);
    // Queues the visitor's answer to a remote-assistance request: 0 refused, 1 accepted,
    // any other the visitor's own offer.
    void QueueRemoteAnswer(const std::string& visitorId, int type, int64_t tm);
    // The requests the server got for the aid page.
    std::vector<RecordedRequest> AidPageRequests() const;

private:
    SimChatServer& server_;
};

}  // namespace Kestrum::Sim
