#pragma once
#include <cstdint>

#include "protocol/down/LMDownMessage.h"
#include "protocol/down/TSkillList.h"

namespace Kestrum::Velquin {

// The company's skill groups: one skill per child of the message element. It is delivered
// ahead of the other messages of its batch.
class SKILLS : public LMDownMessage {
public:
    static constexpr int32_t kType = 852;

    SKILLS() : LMDownMessage(kType) {}
    // A child without a numeric `sta` ends the parse; the skills before it stay.
    void ContinueRestore(const DownElement& node) override;

    TSkillList skills;
};

}  // namespace Kestrum::Velquin
