#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A line that another operator of a multi-party chat sent to the visitor.
class JOINEDMSG_OPERATORTOCHATER_FOROPERATOR : public LMDownMessage {
public:
    static constexpr int32_t kType = 853;

    JOINEDMSG_OPERATORTOCHATER_FOROPERATOR() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;   // visitor ID
    std::string oid;   // operator who sent the line
    std::string na;    // that operator's name
    std::string text;  // the XML text of the element's content, markup and escapes as sent
};

}  // namespace Kestrum::Velquin
