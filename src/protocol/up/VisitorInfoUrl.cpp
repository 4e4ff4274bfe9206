#include "protocol/up/VisitorInfoUrl.h"

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

VisitorInfoUrl::VisitorInfoUrl() : LMUpMessage(kCode) {}

std::string VisitorInfoUrl::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).Str();
}

}  // namespace Kestrum::Velquin
