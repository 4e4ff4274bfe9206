/*
 * Keeps the quit order's element text; markup or several child nodes throw DownParseError.
 */
#include "protocol/down/TarvoForceQuite.h"

#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void TarvoForceQuite::ContinueRestore(const DownElement& node) {
    text = XmlPayload::ElementText(node);
}

}  // namespace Kestrum::Velquin
