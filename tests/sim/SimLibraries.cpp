/*
 * Plays the library side of the simulated server. Once a save or upload command is answered "1",
 * AfterAnswer stores what the console sent and queues the matching push message back to it.
 * Announced follows the shared-file lists the server itself pushes, and Serve answers personal FAQ
 * downloads from the same state. Every member that touches the stores takes mutex_, and
 * AfterAnswer queues its message only after releasing it.
 */
#include "sim/SimLibraries.h"

#include <algorithm>
#include <chrono>
#include <pugixml.hpp>

#include "sim/SimChatServer.h"
#include "sim/SimHttplib.h"
#include "sim/SimRecords.h"
#include "util/TextEscape.h"

namespace Kestrum::Sim {
namespace {

int64_t NowMs() {
    using namespace std::chrono;
    // Wall-clock milliseconds, used as the tm of pushed messages.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string Attr(const std::string& s) {
    return Kestrum::Velquin::XmlAttrEscape(s);
}

}  // namespace

std::string SimLibraries::LibraryElement(int tp, int64_t tm, const std::string& items,
                                         bool withVersion, int version) {
    // Attributes are single-quoted; (816, 5, "<faq/>", true, 3) gives "<m tp='816' tm='5'
    // ver='3'><faq/></m>".
    std::string e = "<m tp='" + std::to_string(tp) + "' tm='" + std::to_string(tm) + "'";
    if (withVersion) e += " ver='" + std::to_string(version) + "'";
    return e + ">" + items + "</m>";
}

std::string SimLibraries::SharedFilesXml(const std::vector<SharedFile>& files) {
    std::string xml;
    for (const SharedFile& f : files)
        xml += "<fuf fid='" + Attr(f.fid) + "' fna='" + Attr(f.fna) + "' fsz='" +
               std::to_string(f.fsz) + "' oid='" + Attr(f.oid) + "'/>";
    return xml;
}

void SimLibraries::AfterAnswer(const RecordedRequest& request, const std::string& answer,
                               SimChatServer& server) {
    // A refusal or empty answer leaves the stores untouched and pushes nothing.
    if (answer != "1") return;
    const int cmd = request.Cmd();
    std::string message;
    {
        std::lock_guard lock(mutex_);
        switch (cmd) {
            case 406:
            case 348:
            case 407:
            case 410: {
                const std::string items = SimRecords::FormValue(request.body, "msgContent");
                stored_[cmd] = items;
                // The personal FAQ saved by the own operator is what later /faq/ downloads for
                // that operator return.
                if (cmd == 348) personFaqs_[ownOperator_] = items;
                // Save commands map to push types 406 to 816, 348 to 848, 407 to 827 and 410 to
                // 834; the favourites push (834) carries no version.
                const int tp = cmd == 406 ? 816 : cmd == 348 ? 848 : cmd == 407 ? 827 : 834;
                // version_ is one counter shared by all library types, so each save pushes a
                // version one above the last save of any kind.
                message = LibraryElement(tp, NowMs(), items, tp != 834, ++version_);
                break;
            }
            case 346: {
                // The files the console keeps; the others are gone.
                const std::string text = SimRecords::FormValue(request.body, "msgContent");
                pugi::xml_document doc;
                // The items are wrapped in one root so a list of sibling fuf elements parses; text
                // that still fails to parse changes nothing and pushes nothing.
                if (!doc.load_string(("<l>" + text + "</l>").c_str())) return;
                std::vector<SharedFile> kept;
                for (pugi::xml_node f : doc.first_child().children("fuf"))
                    kept.push_back({f.attribute("fid").value(), f.attribute("fna").value(),
                                    f.attribute("oid").value(), f.attribute("fsz").as_llong()});
                sharedFiles_ = std::move(kept);
                message = LibraryElement(847, NowMs(), SharedFilesXml(sharedFiles_), false, 0);
                break;
            }
            case 331: {
                // Only an upload marked as a shared file counts; a bad fsz leaves size 0, and the
                // file takes the number after nextFid_ as its fid.
                if (request.Param("isFreUFile") != "1") return;
                int64_t size = 0;
                try {
                    size = std::stoll(request.Param("fsz"));
                } catch (...) {
                }
                sharedFiles_.push_back(
                    {std::to_string(++nextFid_), request.Param("fna"), request.Param("pid"), size});
                message = LibraryElement(847, NowMs(), SharedFilesXml(sharedFiles_), false, 0);
                break;
            }
            default:
                return;
        }
    }
    // The push is queued after the lock is released.
    server.QueueMessage(std::move(message));
}

bool SimLibraries::Serve(const std::string& path, httplib::Response& res) const {
    // "/faq/" company "/" operator ".xml"
    static const std::string kPrefix = "/faq/";
    // Accepts only "/faq/<company>/<operator>.xml": "/faq/c1/op2.xml" gives rest "c1/op2" and
    // operator "op2"; a path with no slash, or a second slash, after the prefix returns false.
    if (path.compare(0, kPrefix.size(), kPrefix) != 0 || path.size() < kPrefix.size() + 4 ||
        path.compare(path.size() - 4, 4, ".xml") != 0)
        return false;
    const std::string rest = path.substr(kPrefix.size(), path.size() - kPrefix.size() - 4);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos || rest.find('/', slash + 1) != std::string::npos) return false;
    const std::string operatorId = rest.substr(slash + 1);
    std::string items;
    {
        std::lock_guard lock(mutex_);
        auto it = personFaqs_.find(operatorId);
        // An operator with no FAQ of its own gets the default one, and when that is empty too the
        // answer is 404.
        if (it != personFaqs_.end())
            items = it->second;
        else
            items = defaultPersonFaq_;
    }
    if (items.empty()) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return true;
    }
    // The download wraps the items as an 848 message with tm 0 and version 1 inside a content
    // root.
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?><content>" +
                        LibraryElement(848, 0, items, true, 1) + "</content>",
                    "text/xml");
    return true;
}

void SimLibraries::SetOwnOperator(std::string id) {
    std::lock_guard lock(mutex_);
    ownOperator_ = std::move(id);
}

void SimLibraries::SetPersonFaq(const std::string& operatorId, std::string items) {
    std::lock_guard lock(mutex_);
    personFaqs_[operatorId] = std::move(items);
}

void SimLibraries::SetDefaultPersonFaq(std::string items) {
    std::lock_guard lock(mutex_);
    defaultPersonFaq_ = std::move(items);
}

void SimLibraries::SetSharedFiles(std::vector<SharedFile> files) {
    std::lock_guard lock(mutex_);
    sharedFiles_ = std::move(files);
}

void SimLibraries::Announced(const std::string& element) {
    // Only the head is looked at before parsing: most messages are no file list.
    const std::string head = element.substr(0, element.find('>'));
    // A cheap test on the start tag skips parsing for most messages; the tp check below still
    // rules out a head that holds "847" elsewhere.
    if (head.find("847") == std::string::npos) return;
    pugi::xml_document doc;
    if (!doc.load_string(element.c_str())) return;
    const pugi::xml_node m = doc.first_child();
    if (m.attribute("tp").as_int() != 847) return;
    std::vector<SharedFile> files;
    for (pugi::xml_node f : m.children("fuf"))
        files.push_back({f.attribute("fid").value(), f.attribute("fna").value(),
                         f.attribute("oid").value(), f.attribute("fsz").as_llong()});
    std::lock_guard lock(mutex_);
    // A file uploaded later gets an ID of its own.
    for (const SharedFile& f : files) {
        try {
            // nextFid_ rises to the highest numeric fid announced, so after fids 100 and 101 the
            // next upload gets "102"; a fid that does not start with a number is skipped.
            nextFid_ = std::max(nextFid_, std::stoi(f.fid));
        } catch (...) {
        }
    }
    // The announced list replaces the whole shared list.
    sharedFiles_ = std::move(files);
}

std::vector<SimLibraries::SharedFile> SimLibraries::SharedFiles() const {
    std::lock_guard lock(mutex_);
    return sharedFiles_;
}

std::string SimLibraries::Stored(int cmd) const {
    std::lock_guard lock(mutex_);
    auto it = stored_.find(cmd);
    // A command never saved yields an empty string.
    return it == stored_.end() ? std::string() : it->second;
}

}  // namespace Kestrum::Sim
