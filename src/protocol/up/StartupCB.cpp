/*
 * Builds the co-browse start query on the co-browse servlet and checks whether a server reply can
 * serve as a co-browse ID.
 */
#include "protocol/up/StartupCB.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

StartupCB::StartupCB(std::string visitorID, std::string url)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)), url_(std::move(url)) {}

std::string StartupCB::GetUrl() const {
    // The page address is escaped as is, so its "&", "=" and "#" become %26, %3D and %23 and
    // cannot split the query.
    return UpQuery(UpQuery::kCBServer, kCode).AsIs("visitorID", visitorID_).AsIs("url", url_).Str();
}

bool StartupCB::IsValidCBId(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

}  // namespace Kestrum::Velquin
