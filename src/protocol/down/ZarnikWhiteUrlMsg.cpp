/*
 * Reads the white list of link addresses as one comma-separated text attribute, left unsplit.
 */
#include "protocol/down/ZarnikWhiteUrlMsg.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void ZarnikWhiteUrlMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "ZarnikWhiteUrlMsg");
    urlContent = reader.Text("urlContent");
}

}  // namespace Kestrum::Velquin
