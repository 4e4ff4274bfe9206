#include "protocol/up/UploadPersonFAQ.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

UploadPersonFAQ::UploadPersonFAQ(std::string text) : LMUpMessage(kCode), text_(std::move(text)) {}

std::string UploadPersonFAQ::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).Str();
}

UpForm UploadPersonFAQ::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(text_)}}};
}

}  // namespace Kestrum::Velquin
