/*
 * Builds the questionnaire query: the operator servlet, the code and the visitor ID escaped as is,
 * and nothing else.
 */
#include "protocol/up/SendQuestionary.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

SendQuestionary::SendQuestionary(std::string visitorID)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)) {}

std::string SendQuestionary::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).AsIs("visitorID", visitorID_).Str();
}

}  // namespace Kestrum::Velquin
