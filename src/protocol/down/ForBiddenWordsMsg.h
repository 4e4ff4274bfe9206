#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The sensitive-word check of outgoing chat lines.
class ForBiddenWordsMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 8014;

    ForBiddenWordsMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    int32_t enable = 0;  // a number other than 0 turns the check on
    std::string words;   // the sensitive words
    std::string text;    // the element's plain text
};

}  // namespace Kestrum::Velquin
