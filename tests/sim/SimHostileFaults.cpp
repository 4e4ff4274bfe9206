#include <string>

#include "sim/SimChatServer.h"
#include "sim/SimHttplib.h"

namespace Kestrum::Sim {

void SimChatServer::ServeHostile(const FaultSpec& fault, const RecordedRequest& request,
                                 httplib::Response& res) {
    if (fault.kind == Fault::Drip) {
        // Every byte comes well within any read time-out, the body never ends in time.
        const size_t length = fault.bytes > 0 ? fault.bytes : 1000000;
        const int every = fault.delayMs > 0 ? fault.delayMs : 100;
        res.set_content_provider(length, "text/html",
                                 [this, every](size_t, size_t, httplib::DataSink& sink) {
                                     if (!Hold(every, false, 0)) return false;  // stopping
                                     return sink.write(" ", 1);
                                 });
        return;
    }
    // A valid batch of chat lines, each time stamp above the poll's lastMsgTime.
    int64_t tm = 0;
    try {
        tm = std::stoll(request.Param("lastMsgTime"));
    } catch (...) {
    }
    if (tm < 0) tm = 0;
    const std::string rest = "\" fid=\"v1\">" + std::string(200, 'x') + "</m>";
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><msgs>";
    body.reserve(fault.bytes + 512);
    while (body.size() < fault.bytes)
        body.append("<m tp=\"813\" tm=\"").append(std::to_string(++tm)).append(rest);
    body += "</msgs>";
    res.set_content(body, "text/html; charset=UTF-8");
}

}  // namespace Kestrum::Sim
