#include "protocol/down/TrustfulVisitorGroup.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void TrustfulVisitorGroup::ContinueRestore(const DownElement& node) {
    TrustfulVisitor item;
    AttributeReader reader(node, "TrustfulVisitorGroup");
    item.vid = reader.Text("vid");
    item.vna = reader.Name("vna");
    item.uid = reader.Text("uid");
    item.city = reader.Text("city");
    item.ty = reader.Text("ty");
    item.corp = reader.Text("corp");
    item.lna = reader.Text("lna");
    item.lty = reader.Text("lty");
    item.products = reader.Text("products");
    item.usermemo = reader.Text("usermemo");
    item.installaddr = reader.Text("installaddr");
    item.certificatenum = reader.Text("certificatenum");
    // The server ends every entry with "#"; the last character goes, whatever it is: all of
    // its bytes, so that a list without the final "#" does not keep half a character.
    item.business = reader.Text("business");
    std::replace(item.business.begin(), item.business.end(), '#', ',');
    for (int continuation = 0; continuation < 3 && !item.business.empty() &&
                               (static_cast<unsigned char>(item.business.back()) & 0xC0) == 0x80;
         ++continuation)
        item.business.pop_back();
    if (!item.business.empty()) item.business.pop_back();
    item.gra = reader.IntOr("gra", 0);
    item.bs = reader.Raw("bs") == "1";
    items.push_back(std::move(item));
}

}  // namespace Kestrum::Velquin
