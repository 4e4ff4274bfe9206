/*
 * Fills a typing notice from its element; the only value kept is the visitor ID from `vid`.
 */
#include "protocol/down/ChaterIsTyping.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void ChaterIsTyping::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "ChaterIsTyping");
    vid = reader.Text("vid");
}

}  // namespace Kestrum::Velquin
