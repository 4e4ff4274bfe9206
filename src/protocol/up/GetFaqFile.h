#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Asks for a canned-content library newer than the given time stamp.
class GetFaqFile : public LMUpMessage {
public:
    static constexpr int32_t kCode = 358;

    GetFaqFile(std::string faqTimeStamp, int32_t faqType);

    std::string GetUrl() const override;

    const std::string& GetFaqTimeStamp() const { return faqTimeStamp_; }
    int32_t GetFaqType() const { return faqType_; }

private:
    std::string faqTimeStamp_;
    int32_t faqType_ = 0;
};

}  // namespace Kestrum::Velquin
