/*
 * Reads a visitor's client details, copying the visitor ID, browser, operating system and screen
 * from their attributes as text.
 */
#include "protocol/down/ClientInfoMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void ClientInfoMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "ClientInfoMsg");
    vid = reader.Text("vid");
    browser = reader.Text("browser");
    opsys = reader.Text("opsys");
    screen = reader.Text("screen");
}

}  // namespace Kestrum::Velquin
