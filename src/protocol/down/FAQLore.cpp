/*
 * Builds an FAQLore from the knowledge base's reply by keeping its text, loading it with pugixml
 * (and again after a repair), then walking the root's children once, in document order. Each
 * "accurateResult" becomes a group with one subgroup. Each "relativeResult" becomes a group with
 * one subgroup per "result" child. Every subgroup holds exactly one entry, and the subgroup's
 * caption copies that entry's question.
 */
#include "protocol/down/FAQLore.h"

#include <cstring>
#include <pugixml.hpp>

#include "platform/DebugOutput.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/ServerXml.h"
#include "protocol/down/XmlPayload.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

// Exact, case-sensitive comparison; a nameless node such as text has an empty name and matches
// none.
bool NameIs(const pugi::xml_node& node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

// Fills an entry from the children of one element; a later element of a name wins.
void FillItem(FAQLore::FAQLoreItem& item, const pugi::xml_node& element) {
    // Text children are visited too but match no name; with two "answer" children, the second
    // one's text is kept.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (NameIs(child, "question"))
            item.question = XmlPayload::ElementText(child);
        else if (NameIs(child, "answer"))
            item.answer = XmlPayload::ElementText(child);
        else if (NameIs(child, "url"))
            item.url = XmlPayload::ElementText(child);
    }
}

// Appends a subgroup holding one entry filled from `element`; its caption is the question.
void AddEntry(FAQLore::FAQLoreDirItem& group, const pugi::xml_node& element) {
    // The unique_ptrs own the objects, so the references taken below stay valid when the vectors
    // grow later.
    group.subgroups.push_back(std::make_unique<FAQLore::FAQLoreDirItem>());
    FAQLore::FAQLoreDirItem& subgroup = *group.subgroups.back();
    subgroup.items.push_back(std::make_unique<FAQLore::FAQLoreItem>());
    FAQLore::FAQLoreItem& item = *subgroup.items.back();
    FillItem(item, element);
    // Copied after FillItem, so an entry without a "question" child leaves the caption empty.
    subgroup.caption = item.question;
}

}  // namespace

void FAQLore::Restore(std::string_view answer) {
    Platform::DebugOutput("开始解析XML：" + MaskSecretElements(answer));
    // Stored before any parsing, so text holds the reply even when nothing loads.
    text = std::string(answer);
    const ServerXml::Text prepared = ServerXml::Prepare(text);
    pugi::xml_document doc;
    if (ServerXml::Load(doc, prepared.text, prepared.encoding)) {
        const std::string repaired = ServerXml::Repair(prepared.text);
        if (ServerXml::Load(doc, repaired, prepared.encoding)) {
            Log().Error("FAQLore::Restore", MaskSecretElements(repaired));
            return;
        }
    }
    try {
        // With no root element, first_child gives an empty node and the loop runs zero times.
        const pugi::xml_node root = doc.document_element();
        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
            // With several "sessionid" children, the last one read wins.
            if (NameIs(child, "sessionid")) {
                sessionid = XmlPayload::ElementText(child);
            } else if (NameIs(child, "accurateResult")) {
                groups.push_back(std::make_unique<FAQLoreDirItem>());
                groups.back()->caption = "标准回答";
                AddEntry(*groups.back(), child);
            } else if (NameIs(child, "relativeResult")) {
                // The group is pushed before its entries, so a "relativeResult" without any
                // "result" child still leaves an empty group.
                groups.push_back(std::make_unique<FAQLoreDirItem>());
                FAQLoreDirItem& group = *groups.back();
                group.caption = "相关回答";
                for (pugi::xml_node result = child.first_child(); result;
                     result = result.next_sibling())
                    if (NameIs(result, "result")) AddEntry(group, result);
            }
        }
    } catch (const DownParseError& error) {
        // The parse ends here; the groups and entries read so far stay.
        Platform::DebugOutput(std::string("解析XML出错：") + error.what());
    }
}

}  // namespace Kestrum::Velquin
