/*
 * Builds command 402's request, addressed to UpQuery::kOperatorManagerServer rather than
 * kOperatorServer, with the target operatorID added through AsIs.
 */
#include "protocol/up/CloseOperator.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

CloseOperator::CloseOperator(std::string operatorID)
    : LMUpMessage(kCode), operatorID_(std::move(operatorID)) {}

std::string CloseOperator::GetUrl() const {
    return UpQuery(UpQuery::kOperatorManagerServer, kCode).AsIs("operatorID", operatorID_).Str();
}

}  // namespace Kestrum::Velquin
