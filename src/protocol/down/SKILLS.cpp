/*
 * Builds the skill list from the message element's children, reading each child's attributes with
 * its own reader and adding one skill per child in document order.
 */
#include "protocol/down/SKILLS.h"

#include <utility>

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void SKILLS::ContinueRestore(const DownElement& node) {
    for (pugi::xml_node child = node.Node().first_child(); child; child = child.next_sibling()) {
        AttributeReader reader(child, "SKILLS");
        std::string id(reader.Text("id"));
        std::string na(reader.Text("na"));
        std::string des(reader.Text("des"));
        std::string pid(reader.Text("pid"));
        // The state travels as a 64-bit number; its low 32 bits are kept.
        const auto sta = static_cast<int32_t>(static_cast<uint64_t>(reader.Int64("sta")));
        // The local strings are moved in, since each is built only for this one skill.
        skills.AddSkill(std::move(id), std::move(na), std::move(des), std::move(pid), sta);
    }
}

}  // namespace Kestrum::Velquin
