/*
 * Declares command 315, whose only state is the visitor's ID, fixed at construction; GetUrl reads
 * it, and the inherited GetForm gives a field-less GET.
 */
#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Starts a chat with a visitor.
class InitiatedChat : public LMUpMessage {
public:
    static constexpr int32_t kCode = 315;

    explicit InitiatedChat(std::string visitorID);

    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }

private:
    std::string visitorID_;
};

}  // namespace Kestrum::Velquin
