#include "protocol/up/UploadFAQ.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

UploadFAQ::UploadFAQ(std::string text) : LMUpMessage(kCode), text_(std::move(text)) {}

std::string UploadFAQ::GetUrl() const {
    return UpQuery(UpQuery::kOperatorManagerServer, kCode).Str();
}

UpForm UploadFAQ::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(text_)}}};
}

}  // namespace Kestrum::Velquin
