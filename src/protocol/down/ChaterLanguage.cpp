/*
 * Reads a visitor's language notice from its element, taking `vid` and `lan` as text through the
 * attribute reader.
 */
#include "protocol/down/ChaterLanguage.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void ChaterLanguage::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "ChaterLanguage");
    vid = reader.Text("vid");
    lan = reader.Text("lan");
}

}  // namespace Kestrum::Velquin
