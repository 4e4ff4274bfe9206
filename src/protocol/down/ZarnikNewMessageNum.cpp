/*
 * Reads the message centre's new-message count as sent, kept as text without converting it.
 */
#include "protocol/down/ZarnikNewMessageNum.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void ZarnikNewMessageNum::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "ZarnikNewMessageNum");
    newNum = reader.Text("newNum");
}

}  // namespace Kestrum::Velquin
