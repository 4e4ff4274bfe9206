/*
 * Builds the hostile answers of the simulated chat server and broken variants of a chat element.
 * ServeHostile answers a poll in one of two ways: with a dripped body of spaces, or with a
 * well-formed batch of chat lines of a requested size. BreakElement first checks that one element
 * has a start tag and an end tag, then rewrites it in the chosen way.
 */
#include <stdexcept>
#include <string>

#include "sim/SimBrokenElements.h"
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
                                     // Each call first waits `every` ms and then writes a single
                                     // space.
                                     if (!Hold(every, false, 0)) return false;  // stopping
                                     return sink.write(" ", 1);
                                 });
        return;
    }
    // A valid batch of chat lines, each time stamp above the poll's lastMsgTime.
    int64_t tm = 0;
    try {
        // A missing or non-numeric lastMsgTime leaves 0, and a negative one is raised to 0, so
        // stamps start at 1 at least; lastMsgTime 500 gives 501, 502 and on.
        tm = std::stoll(request.Param("lastMsgTime"));
    } catch (...) {
    }
    if (tm < 0) tm = 0;
    const std::string rest = "\" fid=\"v1\">" + std::string(200, 'x') + "</m>";
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><msgs>";
    body.reserve(fault.bytes + 512);
    // Whole lines are appended until the size is reached, so the body can pass fault.bytes by up
    // to one line plus the closing tag; with 0 bytes the batch is empty.
    while (body.size() < fault.bytes)
        body.append("<m tp=\"813\" tm=\"").append(std::to_string(++tm)).append(rest);
    body += "</msgs>";
    res.set_content(body, "text/html; charset=UTF-8");
}

std::string BreakElement(const std::string& element, Breakage how) {
    // For "<m tp='1'>hi</m>", nameEnd is 2, startEnd 9 and endTag 12.
    const size_t nameEnd = element.find_first_of(" />", 1);
    const size_t startEnd = element.find('>');
    const size_t endTag = element.rfind("</");
    // The element must start a tag and end with an end tag after its start tag, or no rewrite
    // below has a place to act.
    if (element.empty() || element[0] != '<' || nameEnd == std::string::npos ||
        startEnd == std::string::npos || endTag == std::string::npos || endTag < startEnd)
        throw std::invalid_argument("not an element with content: " + element);
    std::string out = element;
    switch (how) {
        case Breakage::MissingEndTag:
            out.erase(endTag);
            break;
        case Breakage::WrongEndTag:
            out.replace(endTag, std::string::npos, "</mx>");
            break;
        case Breakage::UnclosedQuote:
            // The attribute goes right after the element name, before its own attributes.
            out.insert(nameEnd, R"( vna="Jo"hn")");
            break;
        case Breakage::UnclosedComment:
            out.insert(startEnd + 1, "<!-- draft ");
            break;
        case Breakage::UnclosedCData:
            out.insert(startEnd + 1, "<![CDATA[ draft ");
            break;
        case Breakage::StrayEndTag:
            out += "</msgs>";
            break;
        case Breakage::DeepUnclosed: {
            std::string open;
            for (int i = 0; i < 64; ++i) open += "<b>";
            out.insert(startEnd + 1, open);
            break;
        }
        case Breakage::UnclosedInstruction:
            out.insert(startEnd + 1, "<?draft ");
            break;
        case Breakage::EndTagsInText: {
            // For "<m tp='1'>hi</m>", this gives "<m tp='1'></m><img src=x></m>hi</m>".
            const std::string end = "</" + element.substr(1, nameEnd - 1) + ">";
            out.insert(startEnd + 1, end + "<img src=x>" + end);
            break;
        }
        case Breakage::OpenCommentBefore:
            out.insert(0, "<!-- draft ");
            break;
        case Breakage::OpenCDataBefore:
            out.insert(0, "<![CDATA[ draft ");
            break;
        case Breakage::OpenInstructionBefore:
            out.insert(0, "<?draft ");
            break;
        case Breakage::OpenDoctypeBefore:
            out.insert(0, "<!DOCTYPE msgs [ <!ENTITY d \"draft\">");
            break;
        case Breakage::OpenElementBefore:
            out.insert(0, "<br>");
            break;
    }
    return out;
}

}  // namespace Kestrum::Sim
