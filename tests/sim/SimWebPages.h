#pragma once
#include <string>

namespace httplib {
struct Response;
}

namespace Kestrum::Sim {

// The server's management pages shown in the console's web tabs: a small HTML page per
// page command (with a link to a second page, so a browser builds a history).
// `path` is the servlet path without its ";jsessionid=" part. False when the request is
// no page request.
bool ServeWebPage(const std::string& path, int cmd, const std::string& query,
                  httplib::Response& res);

}  // namespace Kestrum::Sim
