#include "protocol/up/UploadCannedUrl.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

UploadCannedUrl::UploadCannedUrl(std::string text) : LMUpMessage(kCode), text_(std::move(text)) {}

std::string UploadCannedUrl::GetUrl() const {
    return UpQuery(UpQuery::kOperatorManagerServer, kCode).Str();
}

UpForm UploadCannedUrl::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(text_)}}};
}

}  // namespace Kestrum::Velquin
