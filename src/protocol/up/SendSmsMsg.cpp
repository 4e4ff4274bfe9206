/*
 * Builds an SMS line: the phone number, the rid from the base class and ty go into the query in
 * that order, and the text goes URL-encoded in the msgContent form field.
 */
#include "protocol/up/SendSmsMsg.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

SendSmsMsg::SendSmsMsg(std::string phone, std::string text, int32_t ty)
    : LMUpMessage(kCode), phone_(std::move(phone)), text_(std::move(text)), ty_(ty) {}

std::string SendSmsMsg::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("ph", phone_)
        .AsIs("rid", GetRid())
        .Decimal("ty", ty_)
        .Str();
}

UpForm SendSmsMsg::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(text_)}}};
}

}  // namespace Kestrum::Velquin
