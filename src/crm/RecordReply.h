#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

class LMDownMessage2;

// Reads a record reply into `result`: a reply in the plain form the server writes goes
// through the fast reader (no document tree); anything else through LMDownMessage::Restore
// with its repair and retry. Both give the same result and throw the same errors.
void RestoreRecordReply(LMDownMessage2& result, const std::string& reply);

}  // namespace Kestrum::Velquin
