#include "crm/RecordReply.h"

#include "protocol/down/DownElement.h"
#include "protocol/down/FlatBatch.h"
#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

void RestoreRecordReply(LMDownMessage& result, const std::string& reply) {
    FlatBatch flat;
    if (flat.Read(reply) && !flat.Elements().empty()) {
        const FlatElement& element = flat.Elements().front();
        const DownElement down(element, flat.Attributes(element));
        result.RestoreElement(down);
        return;
    }
    result.Restore(reply);
}

bool ReadFlatChildren(std::string_view content, FlatBatch& children, std::string& buffer) {
    buffer.clear();
    buffer.reserve(content.size() + 7);
    buffer.append("<r>").append(content).append("</r>");
    return children.Read(buffer);
}

}  // namespace Kestrum::Velquin
