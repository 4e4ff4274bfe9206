/*
 * Fills a browsing visitor's record from the attributes of its message element, one attribute per
 * field.
 */
#include "protocol/down/SurferInfo.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void SurferInfo::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "SurferInfo");
    vid = reader.Text("vid");
    vna = reader.Name("vna");
    // GuardedInt's second argument is the fallback named in the field comments: 3 for vtp here, 1
    // for tms below.
    vtp = reader.GuardedInt("vtp", 3);
    etm = reader.Int64("etm");
    ip = reader.Text("ip");
    cou = reader.Text("cou");
    pvc = reader.Text("pvc");
    ct = reader.Text("ct");
    lan = reader.Text("lan");
    ckid = reader.Text("ckid");
    tms = reader.GuardedInt("tms", 1);
}

}  // namespace Kestrum::Velquin
