#include "protocol/down/AvailableServerUrls.h"

#include <utility>

#include "config/ServerConfig.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void AvailableServerUrls::ContinueRestore(const DownElement& node) {
    for (pugi::xml_node child = node.Node().first_child(); child; child = child.next_sibling()) {
        std::string url = XmlPayload::ElementText(child);
        if (url.empty()) {
            urls.push_back(AppConfig::ServerConfig::Instance().GetCurrentUrl());
            return;
        }
        urls.push_back(std::move(url));
    }
}

}  // namespace Kestrum::Velquin
