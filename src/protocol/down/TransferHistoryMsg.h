#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The earlier lines of a chat that this operator monitors or joins: one item per child of
// the message element, whose name says who spoke ("I", "he" or "j").
class TransferHistoryMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 828;

    // One earlier line of the chat.
    struct HistoryMsgContent {
        // "I" the operator who holds the chat, "he" the visitor, "j" a further operator.
        static constexpr int32_t kOperator = 0;
        static constexpr int32_t kVisitor = 1;
        static constexpr int32_t kJoined = 2;
        static constexpr int32_t kUnknown = -1;

        int32_t speaker = kUnknown;  // kUnknown for an item of any other name
        int64_t tm = 0;              // time of the line (ms since 1970)
        std::string content;         // the line as the server sent it (child XML)
        std::string na;              // name of the further operator (speaker kJoined only)
    };

    TransferHistoryMsg() : LMDownMessage(kType) {}
    // An item without a numeric `tm` ends the parse; the items before it stay.
    void ContinueRestore(const DownElement& node) override;

    std::string vid;                       // visitor of the chat
    std::string oid;                       // operator who holds it
    std::vector<HistoryMsgContent> items;  // in document order
};

}  // namespace Kestrum::Velquin
