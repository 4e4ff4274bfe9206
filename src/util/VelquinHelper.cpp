/*
 * Wraps chat content into the page and the record document the console shows, and tests texts and
 * record IDs after Platform::TrimControls; chat and contact IDs share one rule, so changing it
 * changes both.
 */
#include "util/VelquinHelper.h"

#include "platform/AsciiText.h"
#include "util/SharedState.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {
namespace {

// Only the exact trimmed texts "0" and "-1" are refused besides the empty one: " 0\n" trims to "0"
// and fails, while "00" or "-01" pass.
bool IsValidRecordID(std::string_view id) {
    const std::string_view t = Platform::TrimControls(id);
    return !t.empty() && t != "0" && t != "-1";
}

}  // namespace

std::string VelquinHelper::WrapChatHtml(std::string_view body) {
    std::string page =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "</head><body  onLoad='scroll(0, 50000)' style='border:0px;word-wrap:break-word' >";
    // The body is appended as given, so any markup in it becomes part of the page.
    page.append(body).append("</body></html>");
    return page;
}

std::string VelquinHelper::WrapChatDetailXml(std::string_view xml) {
    // The server address goes into a quoted pseudo-attribute, so it is escaped as one.
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE xsl:stylesheet [<!ENTITY nbsp "
        "\"&#160;\">]><?xml-stylesheet type='text/xsl' href='";
    doc.append(XmlAttrEscape(GetChosenServerUrl()));
    doc.append("/chatHtmlFiles/chatContentDetailForOperator.xsl'?>").append(xml);
    return doc;
}

bool VelquinHelper::IsNotBlank(std::string_view text) {
    return !Platform::TrimControls(text).empty();
}

bool VelquinHelper::IsValidChatID(std::string_view id) {
    return IsValidRecordID(id);
}

bool VelquinHelper::IsValidContactID(std::string_view id) {
    return IsValidRecordID(id);
}

}  // namespace Kestrum::Velquin
