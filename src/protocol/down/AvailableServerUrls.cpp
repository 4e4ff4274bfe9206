#include "protocol/down/AvailableServerUrls.h"

#include <utility>

#include "config/ServerConfig.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void AvailableServerUrls::ContinueRestore(const DownElement& node) {
    for (pugi::xml_node child = node.Node().first_child(); child; child = child.next_sibling()) {
        // A comment, a CDATA section or loose text has no child: its element text is empty.
        std::string url =
            child.type() == pugi::node_element ? XmlPayload::ElementText(child) : std::string();
        if (url.empty()) {
            urls.push_back(AppConfig::ServerConfig::Instance().GetCurrentUrl());
            return;
        }
        urls.push_back(std::move(url));
    }
}

}  // namespace Kestrum::Velquin
