/*
 * Builds the page-push command: the visitor ID and the message ID go into the query, and the text
 * goes as the form field msgContent of a POST.
 */
#include "protocol/up/Push.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

Push::Push(std::string visitorID, std::string text)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)), text_(std::move(text)) {}

std::string Push::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("visitorID", visitorID_)
        .AsIs("rid", GetRid())
        .Str();
}

UpForm Push::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(XmlEscape(text_))}}};
}

}  // namespace Kestrum::Velquin
