/*
 * Builds a chat transfer: the query names the visitor and, depending on the kind, the target under
 * skillId or operatorID, and the reason goes in the msgContent form field.
 */
#include "protocol/up/TransferChat.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

TransferChat::TransferChat(std::string visitorID, std::string targetID, std::string reason)
    : LMUpMessage(kCode),
      visitorID_(std::move(visitorID)),
      targetID_(std::move(targetID)),
      reason_(std::move(reason)) {}

std::string TransferChat::GetUrl() const {
    // Kind 2 writes skillId=<target>; any other kind writes operatorID=<target>.
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("visitorID", visitorID_)
        .AsIs(GetKind() == 2 ? "skillId" : "operatorID", targetID_)
        .Str();
}

UpForm TransferChat::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(XmlEscape(reason_))}}};
}

}  // namespace Kestrum::Velquin
