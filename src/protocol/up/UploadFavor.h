#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Uploads the favourites library.
class UploadFavor : public LMUpMessage {
public:
    static constexpr int32_t kCode = 410;

    explicit UploadFavor(std::string text);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetText() const { return text_; }

private:
    std::string text_;
};

}  // namespace Kestrum::Velquin
