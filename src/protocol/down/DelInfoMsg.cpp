/*
 * Reads a deletion notice: the ID as text and its kind as a number.
 */
#include "protocol/down/DelInfoMsg.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/DecimalText.h"

namespace Kestrum::Velquin {

void DelInfoMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "DelInfoMsg");
    id = reader.Text("id");
    const std::string_view text = reader.Raw("ty");
    // A `ty` that is empty or holds only bytes no higher than a space leaves ty untouched. Other
    // text must convert whole, so "2" gives 2 while " 2" gives 0.
    bool blank = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') blank = false;
    if (!blank && !DecimalText::TryInt32(text, ty)) ty = 0;
}

}  // namespace Kestrum::Velquin
