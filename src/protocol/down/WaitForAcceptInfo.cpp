/*
 * Fills a waiting visitor's record from its element's attributes: the same fields as SurferInfo,
 * read the same way, plus the wtm time stamp.
 */
#include "protocol/down/WaitForAcceptInfo.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void WaitForAcceptInfo::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "WaitForAcceptInfo");
    vid = reader.Text("vid");
    // Falls back to 3 when vtp does not convert; tms below falls back to 1.
    vtp = reader.GuardedInt("vtp", 3);
    vna = reader.Name("vna");
    etm = reader.Int64("etm");
    wtm = reader.Int64("wtm");
    ip = reader.Text("ip");
    cou = reader.Text("cou");
    pvc = reader.Text("pvc");
    ct = reader.Text("ct");
    lan = reader.Text("lan");
    ckid = reader.Text("ckid");
    tms = reader.GuardedInt("tms", 1);
}

}  // namespace Kestrum::Velquin
