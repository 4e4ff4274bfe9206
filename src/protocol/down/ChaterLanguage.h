/*
 * Declares the down message of type code 842, which carries a visitor's ID and language;
 * ContinueRestore fills both string fields from the element.
 */
#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A visitor's language.
class ChaterLanguage : public LMDownMessage {
public:
    static constexpr int32_t kType = 842;

    ChaterLanguage() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;  // visitor ID
    std::string lan;  // language
};

}  // namespace Kestrum::Velquin
