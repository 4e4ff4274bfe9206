#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

class LMDownMessage;

// Reads a record reply into `result`: a reply in the plain form the server writes goes
// through the fast reader (no document tree); anything else through LMDownMessage::Restore
// with its repair and retry. Both give the same result and throw the same errors.
void RestoreRecordReply(LMDownMessage& result, const std::string& reply);

// The child elements of a message element's content (the span between its tags) read by
// the fast reader; false when the content is outside the plain form (the caller then
// walks the element's node instead).
class FlatBatch;
bool ReadFlatChildren(std::string_view content, FlatBatch& children, std::string& buffer);

}  // namespace Kestrum::Velquin
