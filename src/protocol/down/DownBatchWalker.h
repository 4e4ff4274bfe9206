#pragma once
#include <string>
#include <string_view>

#include "protocol/down/DownBatchSink.h"

namespace Kestrum::Velquin {

// Turns one long-poll reply (an XML batch: a root of any name, one child element per
// message with a numeric `tp` and `tm`) into message objects and hands them to a sink.
class DownBatchWalker {
public:
    // How the reply is read: by the fast reader when it has the server's form (the
    // program's way), or always by the parser (to weigh the two against each other).
    enum class Reader { kFastWhenPossible, kParserOnly };

    // Steps:
    // 0. The sink logs the reply (LogReply).
    // 1. Reads the reply with the fast reader (FlatBatch) when it has the form the server
    //    writes, else loads it with the parser; both give the same elements. A reply of one
    //    bare message (its root has a `tp` and a `tm` that read as numbers) is that one
    //    message; any other root, whatever its attributes, holds the messages. When the
    //    reply does not load, it is repaired in place (`reply` then holds the repaired text)
    //    and loaded again. When that fails too, the reply is split into its pieces at the top
    //    (ElementSplitter): each that loads by itself goes through the passes below, in a
    //    batch of those, with everything it holds as its content; each broken piece is
    //    skipped with an "[error]" line; one the reply ends inside of (a reply cut short) is
    //    not taken. When none is whole, nothing is delivered, the sink recovers lastMsgTime
    //    from the time stamps of the pieces up to the last broken one (that of the piece cut
    //    short when there is none), and the walk returns.
    // 2. Pass 1, document order: each message's `tm` goes to SetLastMsgTime; a skill list
    //    (852) is made, filled and sent at once; every other message is filed under its
    //    code. A node that does not carry what every message carries (MessageStamp: a `tp`
    //    and a `tm` that read as numbers), a comment or text among the messages too, is
    //    skipped with an "[error]" line and gives no time stamp. A message whose `tm` the
    //    sink finds implausible (IsPlausibleTime) is skipped without a time stamp. A skill
    //    list that fails is dropped with two "[error]" lines. The walk goes on.
    // 3. Pass 2, ascending code: the elements of a group code (802, 804, 844, 868, 870)
    //    fill one object, which is sent when at least one of them filled it; every other
    //    element makes one object of its class (none for 845 and unknown codes), filled,
    //    stamped with the base URL and sent or posted. An element that fails, a group's
    //    entry included, is dropped with two "[error]" lines and the walk goes on.
    // Returns true when pass 2 ran to its end (over the whole messages of a broken reply
    // too); false when the reply held no message, or none whole.
    static bool Walk(std::string& reply, DownBatchSink& sink,
                     Reader reader = Reader::kFastWhenPossible);

    // The time stamps of the messages at the top of a reply (never of anything a message
    // holds, nor of a root or another element without a numeric `tp` and `tm`), found in its
    // text as for a reply that does not load, each as a start tag of its own
    // ("<m tm="..."/>") in document order; a piece the reply ends inside of gives none. For
    // the recovery of lastMsgTime after a walk that ended in an error.
    static std::string TopLevelTimes(std::string_view reply);
};

}  // namespace Kestrum::Velquin
