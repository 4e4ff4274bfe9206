/*
 * Builds the query that sends the information form: the operator servlet, the code and the visitor
 * ID escaped as is, and nothing else.
 */
#include "protocol/up/SendCollectInfoTable.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

SendCollectInfoTable::SendCollectInfoTable(std::string visitorID)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)) {}

std::string SendCollectInfoTable::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).AsIs("visitorID", visitorID_).Str();
}

}  // namespace Kestrum::Velquin
