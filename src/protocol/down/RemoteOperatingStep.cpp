/*
 * Converts the step's text to a number, then reads `type` and `vid`.
 */
#include "protocol/down/RemoteOperatingStep.h"

#include "protocol/down/AttributeReader.h"
#include "protocol/down/DecimalText.h"
#include "protocol/down/DownParseError.h"

namespace Kestrum::Velquin {

void RemoteOperatingStep::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "RemoteOperatingStep");
    const std::string stepText(reader.Text("step"));
    try {
        step = DecimalText::ToInt32(stepText);
        type = reader.Switch("type");
        vid = reader.Text("vid");
    } catch (const DownParseError&) {
        // When a DownParseError ends the try before its last line, `vid` is not assigned and keeps
        // its earlier value.
        step = -1;
        type = false;
    }
}

}  // namespace Kestrum::Velquin
