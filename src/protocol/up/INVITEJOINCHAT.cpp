/*
 * Builds command 349 as a form POST whose query lists the visitor, each invited operator and the
 * reason, all through Utf8, and whose body repeats the reason.
 */
#include "protocol/up/INVITEJOINCHAT.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

INVITEJOINCHAT::INVITEJOINCHAT(std::string visitorID, std::vector<std::string> operatorIDs,
                               std::string reason)
    : LMUpMessage(kCode),
      visitorID_(std::move(visitorID)),
      operatorIDs_(std::move(operatorIDs)),
      reason_(std::move(reason)) {}

std::string INVITEJOINCHAT::GetUrl() const {
    UpQuery query(UpQuery::kOperatorServer, kCode);
    query.Utf8("visitorID", visitorID_);
    // An empty list adds no operatorID key at all, and a duplicate ID is sent as many times as it
    // appears.
    for (const std::string& id : operatorIDs_) query.Utf8("operatorID", id);
    query.Utf8("Reson", reason_);
    return query.Str();
}

UpForm INVITEJOINCHAT::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(XmlEscape(reason_))}}};
}

}  // namespace Kestrum::Velquin
