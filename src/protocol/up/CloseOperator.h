/*
 * Declares command 402, whose only state is the target operator's ID, fixed at construction;
 * GetUrl reads it and GetOperatorID returns it unchanged.
 */
#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Forces another operator offline.
class CloseOperator : public LMUpMessage {
public:
    static constexpr int32_t kCode = 402;

    explicit CloseOperator(std::string operatorID);

    std::string GetUrl() const override;

    const std::string& GetOperatorID() const { return operatorID_; }

private:
    std::string operatorID_;
};

}  // namespace Kestrum::Velquin
