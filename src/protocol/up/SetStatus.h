/*
 * Declares the status command; the status is a number the caller picks, and GetUrl writes it
 * without a range check.
 */
#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Sets the operator's status.
class SetStatus : public LMUpMessage {
public:
    static constexpr int32_t kCode = 316;

    explicit SetStatus(int32_t status);

    std::string GetUrl() const override;

    int32_t GetStatus() const { return status_; }

private:
    int32_t status_ = 0;
};

}  // namespace Kestrum::Velquin
