#include "protocol/up/UploadFavor.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

UploadFavor::UploadFavor(std::string text) : LMUpMessage(kCode), text_(std::move(text)) {}

std::string UploadFavor::GetUrl() const {
    return UpQuery(UpQuery::kOperatorManagerServer, kCode).Str();
}

UpForm UploadFavor::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(text_)}}};
}

}  // namespace Kestrum::Velquin
