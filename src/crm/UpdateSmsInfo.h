#pragma once
#include <string>

#include "crm/LMUpMessage2.h"

namespace Kestrum::Velquin {

// Evaluates an SMS conversation (3002); the grade is sent as the text it was given.
class UpdateSmsInfo : public LMUpMessage2 {
public:
    UpdateSmsInfo() : LMUpMessage2(3002) {}
    const char* ClassName() const override { return "UpdateSmsInfo"; }
    Net::FormFields Fields() const override;
    void Execute(TCRMManager& manager) override;

    std::string PhoneNumber;
    std::string SmsId;
    std::string Topic;
    std::string Grade;
    std::string Remark;
};

}  // namespace Kestrum::Velquin
