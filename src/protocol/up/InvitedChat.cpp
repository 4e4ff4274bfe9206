/*
 * Builds command 314: the visitor ID rides in the query through AsIs, while the settings and
 * invitation text go as form POST fields.
 */
#include "protocol/up/InvitedChat.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

InvitedChat::InvitedChat(std::string visitorID, std::string settings, std::string content)
    : LMUpMessage(kCode),
      visitorID_(std::move(visitorID)),
      settings_(std::move(settings)),
      content_(std::move(content)) {}

std::string InvitedChat::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).AsIs("visitorID", visitorID_).Str();
}

UpForm InvitedChat::GetForm() const {
    // Both body values are encoded here, at each call, so callers pass raw text; settings precedes
    // content.
    return {UpMethod::FormPost,
            {{"settings", UrlEncodeUtf8(settings_)}, {"content", UrlEncodeUtf8(content_)}}};
}

}  // namespace Kestrum::Velquin
