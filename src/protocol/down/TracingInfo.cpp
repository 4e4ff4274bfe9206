/*
 * Fills a page-visit record from its element's attributes; act is read as an integer, every other
 * field as text.
 */
#include "protocol/down/TracingInfo.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void TracingInfo::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "TracingInfo");
    vid = reader.Text("vid");
    act = reader.Int("act");
    url = reader.Text("url");
    na = reader.Text("na");
    ser = reader.Text("ser");
    key = reader.Text("key");
    ref = reader.Text("ref");
    cn = reader.Text("cn");
}

}  // namespace Kestrum::Velquin
