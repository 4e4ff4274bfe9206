#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// An upload of one library's whole text: a form POST of "msgContent" (the text,
// URL-encoded as UTF-8) to the command's servlet. The library uploads derive from it and
// differ only in their code and servlet.
class TextUploadCommand : public LMUpMessage {
public:
    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetText() const { return text_; }

protected:
    TextUploadCommand(int32_t code, std::string_view servlet, std::string text);

private:
    std::string_view servlet_;
    std::string text_;
};

}  // namespace Kestrum::Velquin
