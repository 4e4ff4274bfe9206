/*
 * Builds the query that accepts a visitor's chat: the operator servlet, its code and the visitor
 * ID escaped as is.
 */
#include "protocol/up/PickVisitor.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

PickVisitor::PickVisitor(std::string visitorID)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)) {}

std::string PickVisitor::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).AsIs("visitorID", visitorID_).Str();
}

}  // namespace Kestrum::Velquin
