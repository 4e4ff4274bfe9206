/*
 * Declares the accept-chat command; it holds only the visitor ID that GetUrl writes and does not
 * override GetForm.
 */
#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Accepts a visitor's chat request.
class PickVisitor : public LMUpMessage {
public:
    static constexpr int32_t kCode = 308;

    explicit PickVisitor(std::string visitorID);

    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }

private:
    std::string visitorID_;
};

}  // namespace Kestrum::Velquin
