/*
 * Builds a small placeholder HTML page for each listed page command on the two servlet paths,
 * giving a browser tab something to load and a link to follow.
 */
#include "sim/SimWebPages.h"

#include "sim/SimHttplib.h"

#include <set>

namespace Kestrum::Sim {

bool ServeWebPage(const std::string& path, int cmd, const std::string& query,
                  httplib::Response& res) {
    static const std::set<int> kManagerPages = {403, 404, 405, 408, 409, 413};
    static const std::set<int> kOperatorPages = {329, 341,  343,  351,  354, 355,
                                                 364, 3005, 3014, 3015, 3016};
    const bool manager = path == "/OperatorManagerServer" && kManagerPages.count(cmd) > 0;
    const bool operatorPage = path == "/OperatorServer" && kOperatorPages.count(cmd) > 0;
    // The second page of a tab: "&sub=1" on the same command.
    if (!manager && !operatorPage) return false;
    // Any "&sub=1" in the query marks the second page; "cmd=403&sub=1" gives the title "page 403
    // sub".
    const bool sub = query.find("&sub=1") != std::string::npos;
    std::string title = "page " + std::to_string(cmd) + (sub ? " sub" : "");
    std::string html = "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title +
                       "</title></head><body><h1>" + title + "</h1>";
    if (!sub) {
        // Only the first page links onward; the relative href keeps the servlet path and changes
        // only the query.
        html += "<a id='next' href='?cmd=" + std::to_string(cmd) + "&sub=1'>next</a>";
    }
    html += "</body></html>";
    res.set_content(html, "text/html; charset=utf-8");
    return true;
}

}  // namespace Kestrum::Sim
