#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// One remote-assistance step sent to a visitor's page. The server expects the keys step,
// type and remotoid written without "=": "&step2&type1&remotoid<Base64 of the text>". The
// text is made by the session object and travels as the Base64 form of its GBK bytes.
class RemoteStep : public LMUpMessage {
public:
    static constexpr int32_t kCode = 361;

    RemoteStep(std::string visitorID, int32_t step, int32_t type, std::string text);

    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    int32_t GetStep() const { return step_; }
    int32_t GetType() const { return type_; }
    const std::string& GetText() const { return text_; }

private:
    std::string visitorID_;
    int32_t step_ = 0;
    int32_t type_ = 0;
    std::string text_;
};

}  // namespace Kestrum::Velquin
