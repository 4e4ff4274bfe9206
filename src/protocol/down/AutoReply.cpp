#include "protocol/down/AutoReply.h"

#include <cstring>

#include "protocol/down/AttributeReader.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/XmlPayload.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {
namespace {

// A reply text as sent (URL-encoded UTF-8); one that does not decode ends the parse like
// every other error of a message.
std::string DecodedReply(const std::string& text) {
    try {
        return HttpDecodeUtf8(text);
    } catch (const DecodeError& error) {
        throw DownParseError(error.what());
    }
}

}  // namespace

void AutoReply::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "AutoReply");
    try {
        ar = reader.Switch("ar");
        if (ar) {
            cwt = reader.Switch("cwt");
            dt = reader.Int("dt");
            rt = reader.Int("rt");
        }
    } catch (const DownParseError&) {
        ar = false;
    }
    replies.assign(3, std::string());
    static constexpr const char* kNames[] = {"frc", "src", "trc"};
    for (pugi::xml_node child = node.Node().first_child(); child; child = child.next_sibling()) {
        for (size_t i = 0; i < 3; ++i) {
            if (child.type() == pugi::node_element && std::strcmp(child.name(), kNames[i]) == 0)
                replies[i] = DecodedReply(XmlPayload::ElementText(child));
        }
    }
}

}  // namespace Kestrum::Velquin
