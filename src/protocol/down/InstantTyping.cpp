#include "protocol/down/InstantTyping.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void InstantTyping::ContinueRestore(const pugi::xml_node& node) {
    AttributeReader reader(node, "InstantTyping");
    vid = reader.Text("vid");
    element_.reset();
    element_.append_copy(node);
}

}  // namespace Kestrum::Velquin
