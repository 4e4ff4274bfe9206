#include "protocol/down/ChaterInfoGroup.h"

#include <utility>

#include "config/TextList.h"
#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void ChaterInfoGroup::ContinueRestore(const DownElement& node) {
    // The entry is filled in place; one that fails is taken out again.
    ChaterInfo& item = items.emplace_back();
    try {
        Fill(item, node);
    } catch (...) {
        items.pop_back();
        throw;
    }
}

void ChaterInfoGroup::Fill(ChaterInfo& item, const DownElement& node) {
    AttributeReader reader(node, "ChaterInfo");
    item.tm = reader.Int64("tm");
    item.vid = reader.Text("vid");
    item.channelType = reader.Text("channelType");
    item.versionCode = reader.Text("versionCode");
    item.vtp = reader.GuardedInt("vtp", 3);
    item.vna = reader.Name("vna");
    item.oid = reader.Text("oid");
    item.stm = reader.Int64("stm");
    item.ip = reader.Text("ip");
    item.cou = reader.Text("cou");
    item.pvc = reader.Text("pvc");
    item.ct = reader.Text("ct");
    item.lan = reader.Text("lan");
    item.key = reader.Text("key");
    item.enterUrl = reader.Text("enterUrl");
    item.ser = reader.Text("ser");
    item.ref = reader.Text("ref");
    item.alias = reader.Text("alias");
    item.page = reader.Text("page");
    item.shopid = reader.Text("shopid");
    item.cn = reader.Text("cn");
    item.ckid = reader.Text("ckid");
    item.lna = reader.Text("lna");
    item.tms = reader.GuardedInt("tms", 1);
    item.mid = reader.Text("mid");
    item.q = reader.Text("q");
    item.poid = AppConfig::SplitCommaText(reader.Raw("poid"));
}

}  // namespace Kestrum::Velquin
