#include "protocol/down/GetFAQLoreXML.h"

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

GetFAQLoreXML::GetFAQLoreXML(std::string operatorID, std::string sessionID,
                             std::string operatorName, std::string question, std::string companyID)
    : LMUpMessage(kCode),
      operatorID_(std::move(operatorID)),
      sessionID_(std::move(sessionID)),
      operatorName_(std::move(operatorName)),
      question_(std::move(question)),
      companyID_(std::move(companyID)) {}

std::string GetFAQLoreXML::GetUrl() const {
    // The keys of this query end in a small "d" (companyId, operatorId), unlike the others.
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("companyId", companyID_)
        .AsIs("sessionID", sessionID_)
        .AsIs("operatorId", operatorID_)
        .Utf8("operatorName", operatorName_)
        .Utf8("question", question_)
        .Str();
}

}  // namespace Kestrum::Velquin
