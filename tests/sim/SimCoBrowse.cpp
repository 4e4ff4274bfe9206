/*
 * Wraps the shared simulated chat server for co-browse tests: Serve sets the 550 and 555 answers
 * and the aid page, and AidPageRequests picks the aid page's requests out of everything the server
 * recorded.
 */
#include "sim/SimCoBrowse.h"

namespace Kestrum::Sim {

void SimCoBrowse::Serve(const std::string& coBrowseId) {
    server_.SetAnswer(550, coBrowseId);
    server_.SetAnswer(555, "1");
    server_.ServeFile(kAidPagePath, "text/html; charset=utf-8", kAidPageBody);
}

void SimCoBrowse::QueueRemoteAnswer(const std::string& visitorId, int type, int64_t tm) {
    server_.QueueMessage(
        SimChatServer::Element(8015, tm, {{"vid", visitorId}, {"type", std::to_string(type)}}));
}

std::vector<RecordedRequest> SimCoBrowse::AidPageRequests() const {
    std::vector<RecordedRequest> found;
    for (RecordedRequest& request : server_.Requests())
        if (request.path.rfind(kAidPagePath) != std::string::npos)
            found.push_back(std::move(request));
    return found;
}

}  // namespace Kestrum::Sim
