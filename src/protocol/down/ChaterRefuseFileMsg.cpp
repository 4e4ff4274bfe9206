/*
 * Reads a visitor's answer to a pushed file. `act` is compared as raw text, not as a number, so
 * "00" or "+0" count as a refusal.
 */
#include "protocol/down/ChaterRefuseFileMsg.h"

#include <cstring>

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void ChaterRefuseFileMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "ChaterRefuseFileMsg");
    vid = reader.Text("vid");
    fna = reader.Text("fna");
    accepted = reader.Raw("act") == "0";
}

}  // namespace Kestrum::Velquin
