/*
 * Reads nothing: TrustfulVisitorGroup fills these visitors' fields from its own element.
 */
#include "protocol/down/TrustfulVisitor.h"

namespace Kestrum::Velquin {

void TrustfulVisitor::ContinueRestore(const DownElement&) {}

}  // namespace Kestrum::Velquin
