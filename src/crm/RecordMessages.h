#pragma once

namespace Kestrum::Velquin {

// Adds the record results the server also pushes in its batches, the chat subjects (836)
// and the card categories (837), to the down-message factory. The session object calls it
// once at start; calling it again changes nothing.
void RegisterRecordMessages();

}  // namespace Kestrum::Velquin
