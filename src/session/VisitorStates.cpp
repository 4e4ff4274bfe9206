/*
 * Decides how an operator's line reaches a visitor from the visitor's state and the line's origin.
 */
#include "session/VisitorStates.h"

namespace Kestrum::Velquin {

OutboundRoute OutboundRouteFor(int32_t state, LineOrigin origin) {
    using namespace VisitorStates;
    if (IsMyOwnChat(state)) return OutboundRoute::Reply;
    if (state == kJoinedMultiParty || state == kStartedMultiParty) return OutboundRoute::Joined;
    // Chat input stops here, so states 21 to 24 apply only to library answers.
    if (origin == LineOrigin::ChatInput)
        return state == kMonitoredByMe ? OutboundRoute::Joined : OutboundRoute::None;
    switch (state) {
        case 22:
        case 23:
        case 24:
            return OutboundRoute::Reply;
        case 21:
            return OutboundRoute::Joined;
        default:
            return OutboundRoute::None;
    }
}

}  // namespace Kestrum::Velquin
