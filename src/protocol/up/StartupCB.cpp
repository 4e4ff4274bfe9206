#include "protocol/up/StartupCB.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

StartupCB::StartupCB(std::string visitorID, std::string url)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)), url_(std::move(url)) {}

std::string StartupCB::GetUrl() const {
    return UpQuery(UpQuery::kCBServer, kCode).AsIs("visitorID", visitorID_).AsIs("url", url_).Str();
}

}  // namespace Kestrum::Velquin
