/*
 * Builds a chat line to another operator: the query carries the operator ID and the message ID
 * from the base class, and the text goes URL-encoded in the form field msgContent of a POST.
 */
#include "protocol/up/SendMsgToOperator.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

SendMsgToOperator::SendMsgToOperator(std::string operatorID, std::string text)
    : LMUpMessage(kCode), operatorID_(std::move(operatorID)), text_(std::move(text)) {}

std::string SendMsgToOperator::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("operatorID", operatorID_)
        .AsIs("rid", GetRid())
        .Str();
}

UpForm SendMsgToOperator::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(text_)}}};
}

}  // namespace Kestrum::Velquin
