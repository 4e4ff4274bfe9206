/*
 * The query carries only servlet and code; the text goes URL-encoded in msgContent.
 */
#include "protocol/up/TextUploadCommand.h"

#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

// servlet_ is a view, so pass text that outlives the command, such as the UpQuery constants.
TextUploadCommand::TextUploadCommand(int32_t code, std::string_view servlet, std::string text)
    : LMUpMessage(code), servlet_(servlet), text_(std::move(text)) {}

std::string TextUploadCommand::GetUrl() const {
    return UpQuery(servlet_, GetCode()).Str();
}

UpForm TextUploadCommand::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", UrlEncodeUtf8(text_)}}};
}

}  // namespace Kestrum::Velquin
