#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A notice about an action of the visitor.
class InfoChaterAction : public LMDownMessage {
public:
    static constexpr int32_t kType = 860;

    InfoChaterAction() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;   // visitor ID
    std::string text;  // the XML text of the element's first child node
};

}  // namespace Kestrum::Velquin
