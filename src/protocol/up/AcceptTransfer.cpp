/*
 * Builds the accept-or-refuse request for a transferred chat: IDs and the two choices in the URL
 * query, the message text in the POST form.
 */
#include "protocol/up/AcceptTransfer.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

AcceptTransfer::AcceptTransfer(std::string operatorID, std::string visitorID, bool accept,
                               bool view, std::string text)
    : LMUpMessage(kCode),
      operatorID_(std::move(operatorID)),
      visitorID_(std::move(visitorID)),
      accept_(accept),
      view_(view),
      text_(std::move(text)) {}

std::string AcceptTransfer::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("operatorID", operatorID_)
        .AsIs("visitorID", visitorID_)
        .Flag("accept", accept_)
        .Flag("view", view_)
        .Str();
}

UpForm AcceptTransfer::GetForm() const {
    // XmlEscape runs first, so that once the percent-escapes are undone the server gets text it
    // can put into XML as is.
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(XmlEscape(text_))}}};
}

}  // namespace Kestrum::Velquin
