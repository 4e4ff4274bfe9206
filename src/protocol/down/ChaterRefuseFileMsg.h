#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The visitor's answer to a file that this operator pushed.
class ChaterRefuseFileMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 604;

    ChaterRefuseFileMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;        // visitor the file was pushed to
    std::string fna;        // file name
    bool accepted = false;  // `act` is exactly "0"; any other text (or none) is a refusal
};

}  // namespace Kestrum::Velquin
