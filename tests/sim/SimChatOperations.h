#pragma once

namespace Kestrum::Sim {

// A scenario in which the server answers the chat operations as a chat server would: the
// console's operator ($me) has a visitor asking (v1), a visitor browsing (v3) and sees a
// colleague's chat (v2 with op2); a colleague (op4) offers the operator a chat (v4). A
// transfer to op2 is accepted, one to op3 refused; an invitation is accepted; monitoring
// op2 streams the lines of op2's chat; a pushed link is acknowledged by the visitor; an
// accepted transfer starts the chat with its history.
const char* ChatOperationsScenarioText();

}  // namespace Kestrum::Sim
