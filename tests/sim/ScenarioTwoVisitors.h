#pragma once

namespace Kestrum::Sim {

// Two visitors come onto the site and ask for a chat, v1 ("张先生") first, then v2
// ("李女士"). The tests that take chats from the chat pane start from these lines and add
// how the server answers the pick.
const char* TwoAskingVisitorsScript();

}  // namespace Kestrum::Sim
