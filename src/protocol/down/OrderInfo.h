#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// Visitors' shop orders, gathered per poll: every 870 element adds the orders of one
// visitor. The element carries `vid` and `orderCount`; its child nodes 0 to orderCount - 1
// are the orders, each with the child elements shipId, orderStatus, orderTotalAmount,
// orderType, prodName, prodDetailUrl, consigneeName, consigneeMobile and submitTime.
class OrderInfo : public LMDownMessage {
public:
    static constexpr int32_t kType = 870;

    // One order: "DispatchNo", "OrderStatus", "OrderFee", "OrderType", "OrderProdName",
    // "OrderProdLink", "OwnerName", "OwnerPhone", "OrderTime", "VisitorID", "OrderCount".
    using Row = std::map<std::string, std::string>;

    OrderInfo() : LMDownMessage(kType) {}
    // Adds the visitor's orders unless the map holds that visitor already (the first
    // element wins) or the count is 0 or less. A bad count, a missing order or an order
    // without one of the nine children throws and adds nothing.
    void ContinueRestore(const DownElement& node) override;

    std::map<std::string, std::vector<Row>> orders;  // visitor ID -> the visitor's orders
};

}  // namespace Kestrum::Velquin
