#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Deletes frequently used files. The session object sets the text right after
// construction, already passed through UrlEncodeUtf8; the body sends it unchanged.
class DelFreUFile : public LMUpMessage {
public:
    static constexpr int32_t kCode = 346;

    DelFreUFile();

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

}  // namespace Kestrum::Velquin
