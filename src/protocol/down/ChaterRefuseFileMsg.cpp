#include "protocol/down/ChaterRefuseFileMsg.h"

#include <cstring>

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void ChaterRefuseFileMsg::ContinueRestore(const pugi::xml_node& node) {
    AttributeReader reader(node, "ChaterRefuseFileMsg");
    vid = reader.Text("vid");
    fna = reader.Text("fna");
    accepted = std::strcmp(reader.Raw("act"), "0") == 0;
}

}  // namespace Kestrum::Velquin
