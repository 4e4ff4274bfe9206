/*
 * Collects one visitor's orders per 870 element. ContinueRestore reads vid and orderCount, then
 * walks that many child nodes from the first child. For each order it copies the text of the nine
 * children listed in kFields into a Row under that field's key, and adds the visitor ID and the
 * count text. The rows are built in a local vector and stored only after every order has been
 * read, so any throw leaves orders unchanged.
 */
#include "protocol/down/OrderInfo.h"

#include <string_view>
#include <utility>

#include "protocol/down/AttributeReader.h"
#include "protocol/down/DecimalText.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {
namespace {

// Maps the name of an order's child element to the key its text gets in a Row.
struct OrderField {
    const char* child;
    const char* key;
};

// Every order must have all nine of these children; the Row keys are the second names.
constexpr OrderField kFields[] = {
    {"shipId", "DispatchNo"},         {"orderStatus", "OrderStatus"},
    {"orderTotalAmount", "OrderFee"}, {"orderType", "OrderType"},
    {"prodName", "OrderProdName"},    {"prodDetailUrl", "OrderProdLink"},
    {"consigneeName", "OwnerName"},   {"consigneeMobile", "OwnerPhone"},
    {"submitTime", "OrderTime"},
};

}  // namespace

void OrderInfo::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "OrderInfo");
    const std::string vid(reader.Text("vid"));
    const std::string countText(reader.Text("orderCount"));
    // The count must convert; a text that is not a number ends the parse before any row is read.
    const int32_t count = DecimalText::ToInt32(countText);

    std::vector<Row> rows;
    pugi::xml_node order = node.Node().first_child();
    // A count of 0 or less runs no iteration and stores nothing.
    for (int32_t i = 0; i < count; ++i, order = order.next_sibling()) {
        // Too few child nodes throws; with orderCount 3 and two orders, the message names index 2.
        if (!order) throw DownParseError("List index out of bounds (" + std::to_string(i) + ")");
        Row row;
        for (const OrderField& field : kFields) {
            const pugi::xml_node child = order.child(field.child);
            if (!child) throw DownParseError(std::string("Node \"") + field.child + "\" not found");
            row[field.key] = XmlPayload::ElementText(child);
        }
        row["VisitorID"] = vid;
        // The count is stored as its original text in every row, not as the converted number.
        row["OrderCount"] = countText;
        rows.push_back(std::move(row));
    }
    // emplace leaves an existing visitor's rows in place, so the first element for a visitor wins.
    if (count > 0) orders.emplace(vid, std::move(rows));
}

}  // namespace Kestrum::Velquin
