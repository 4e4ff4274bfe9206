/*
 * Builds a chat line to a visitor: the query names the visitor and the message ID, plus the
 * operator ID when set, and the line travels URL-encoded in the msgContent form field.
 */
#include "protocol/up/SendMsg.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

SendMsg::SendMsg(std::string visitorID, std::string text, std::string operatorID)
    : SendMsg(std::move(visitorID), std::move(text), false, false, std::move(operatorID)) {}

SendMsg::SendMsg(std::string visitorID, std::string text, bool knowledgeBase, bool automatic,
                 std::string operatorID)
    : LMUpMessage(kCode),
      visitorID_(std::move(visitorID)),
      text_(std::move(text)),
      operatorID_(std::move(operatorID)),
      knowledgeBase_(knowledgeBase),
      automatic_(automatic) {}

std::string SendMsg::GetUrl() const {
    // The kind comes from the base class; any kind other than 2 uses 304 here.
    UpQuery query(UpQuery::kOperatorServer, GetKind() == 2 ? kJoinedChatCode : kCode);
    query.AsIs("visitorID", visitorID_).AsIs("rid", GetRid());
    if (!operatorID_.empty()) query.Form("operatorID", operatorID_);
    return query.Str();
}

UpForm SendMsg::GetForm() const {
    // Unlike Push, the text is not XML-escaped first.
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(text_)}}};
}

}  // namespace Kestrum::Velquin
