/*
 * Appends one OperatorInfo per 804 element. ContinueRestore creates the entry at the end of items,
 * Fill reads the attributes into it, and any exception from Fill removes that entry before passing
 * the exception on, so items holds only entries that were read completely.
 */
#include "protocol/down/OperatorStatusInfoGroup.h"

#include <exception>
#include <utility>

#include "protocol/down/AttributeReader.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

void OperatorStatusInfoGroup::ContinueRestore(const DownElement& node) {
    // The entry is filled in place; one that fails is taken out again.
    OperatorInfo& item = items.emplace_back();
    try {
        Fill(item, node);
    } catch (...) {
        // Only the entry added just now is removed; entries from earlier elements stay.
        items.pop_back();
        throw;
    }
}

void OperatorStatusInfoGroup::Fill(OperatorInfo& item, const DownElement& node) {
    AttributeReader reader(node, "OperatorStatusInfoGroup");
    item.oid = reader.Text("oid");
    item.gid = reader.Text("gid");
    item.otp = reader.Int("otp");
    item.ona = reader.Name("ona");
    item.em = reader.Text("em");
    item.ph = reader.Text("ph");
    item.sta = reader.Int("sta");
    item.skillID = reader.Text("skillID");
    try {
        // A bad plg list is only logged, so the entry is kept with whatever permissions
        // SetFromCodes left.
        item.permissions.SetFromCodes(reader.Raw("plg"));
    } catch (const std::exception& e) {
        Log().Error("OperatorStatusInfoGroup::ContinueRestore", e.what());
    }
}

}  // namespace Kestrum::Velquin
