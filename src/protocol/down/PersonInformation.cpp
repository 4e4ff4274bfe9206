/*
 * Fills a person's details from the message element's attributes, one field per attribute; `na`
 * goes through reader.Name, the others through reader.Text.
 */
#include "protocol/down/PersonInformation.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void PersonInformation::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "PersonInformation");
    id = reader.Text("id");
    gid = reader.Text("gid");
    na = reader.Name("na");
    gen = reader.Text("gen");
    ad = reader.Text("ad");
    ph = reader.Text("ph");
    em = reader.Text("em");
    ip = reader.Text("ip");
}

}  // namespace Kestrum::Velquin
