/*
 * Builds the typing-view query: the visitor ID escaped as is, then view as 1 or 0, for example
 * "&visitorID=v1&view=1" to turn the view on.
 */
#include "protocol/up/SetViewInstantTyping.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

SetViewInstantTyping::SetViewInstantTyping(std::string visitorID, bool view)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)), view_(view) {}

std::string SetViewInstantTyping::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("visitorID", visitorID_)
        .Flag("view", view_)
        .Str();
}

}  // namespace Kestrum::Velquin
