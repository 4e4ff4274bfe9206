#include "protocol/down/TrustfulVisitor.h"

namespace Kestrum::Velquin {

void TrustfulVisitor::ContinueRestore(const pugi::xml_node&) {}

}  // namespace Kestrum::Velquin
