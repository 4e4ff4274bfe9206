#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Uploads the personal FAQ library.
class UploadPersonFAQ : public LMUpMessage {
public:
    static constexpr int32_t kCode = 348;

    explicit UploadPersonFAQ(std::string text);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetText() const { return text_; }

private:
    std::string text_;
};

}  // namespace Kestrum::Velquin
