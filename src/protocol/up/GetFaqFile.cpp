/*
 * Builds command 358's request to UpQuery::kOperatorServer: the faqTimeStamp text goes in through
 * AsIs, followed by faqType through Decimal.
 */
#include "protocol/up/GetFaqFile.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

GetFaqFile::GetFaqFile(std::string faqTimeStamp, int32_t faqType)
    : LMUpMessage(kCode), faqTimeStamp_(std::move(faqTimeStamp)), faqType_(faqType) {}

std::string GetFaqFile::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("faqTimeStamp", faqTimeStamp_)
        .Decimal("faqType", faqType_)
        .Str();
}

}  // namespace Kestrum::Velquin
