#pragma once

namespace Kestrum::Sim {

// The SMS conversations of the built-in scenario: phone users write, every SMS the operator
// sends is answered, a close request and time end the chats. Appended to the default text.
const char* SmsScenarioText();

}  // namespace Kestrum::Sim
