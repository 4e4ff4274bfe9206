/*
 * Turns each child node of a history element into one item, choosing the speaker by the child's
 * name and keeping the child's content as XML text.
 */
#include "protocol/down/TransferHistoryMsg.h"

#include <cstring>
#include <utility>

#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void TransferHistoryMsg::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "TransferHistoryMsg");
    vid = reader.Text("vid");
    oid = reader.Text("oid");
    // Every child node is visited, text nodes too; one without an element name matches no branch
    // and keeps kUnknown.
    for (pugi::xml_node child = node.Node().first_child(); child; child = child.next_sibling()) {
        HistoryMsgContent item;
        AttributeReader line(child, "TransferHistoryMsg");
        const char* name = child.name();
        if (std::strcmp(name, "I") == 0) {
            item.speaker = HistoryMsgContent::kOperator;
        } else if (std::strcmp(name, "he") == 0) {
            item.speaker = HistoryMsgContent::kVisitor;
        } else if (std::strcmp(name, "j") == 0) {
            item.speaker = HistoryMsgContent::kJoined;
            // Only kJoined items read na; the other speakers leave it empty.
            item.na = line.Name("na");
        }
        // Read for every speaker, after the name check; per the header, a non-numeric tm ends the
        // parse.
        item.tm = line.Int64("tm");
        XmlPayload::AppendChildXml(child, item.content);
        items.push_back(std::move(item));
    }
}

}  // namespace Kestrum::Velquin
