/*
 * Parses the plug-in list XML into the home, contact and help links, checking every entry's enable
 * field with a small Boolean test.
 */
#include "ui/main/shell/PluginList.h"

#include <pugixml.hpp>

namespace Kestrum::Velquin {
namespace {

// "true", "false" (any letter case) or a whole number, blanks around allowed.
bool IsBooleanText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "true" || lower == "false") return true;
    // An optional sign, then at least one digit: "+12" passes, a lone "-" leaves at equal to the
    // size and fails, "yes" fails at its first letter.
    size_t at = !lower.empty() && (lower[0] == '-' || lower[0] == '+') ? 1 : 0;
    if (at >= lower.size()) return false;
    for (; at < lower.size(); ++at)
        if (lower[at] < '0' || lower[at] > '9') return false;
    return true;
}

}  // namespace

std::optional<PluginLinkSet> ParsePluginList(std::string_view xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node first = root.first_child();
    const pugi::xml_node list = first.first_child();
    if (!root || !first || !list) return std::nullopt;
    PluginLinkSet links;
    std::string* targets[] = {&links.home, &links.contact, &links.help};
    size_t index = 0;
    // index counts every entry, so an entry beyond the third is still checked for enable but its
    // url is ignored.
    for (pugi::xml_node entry = list.first_child(); entry; entry = entry.next_sibling(), ++index) {
        for (pugi::xml_node field = entry.first_child(); field; field = field.next_sibling()) {
            const std::string_view name = field.name();
            // An `enable` that is no Boolean fails the list as a whole.
            if (name == "enable" && !IsBooleanText(field.child_value())) return std::nullopt;
            // Of several `url` fields the last one holds.
            if (name == "url" && index < 3) *targets[index] = field.child_value();
        }
    }
    // A list level with no entries still succeeds, giving three empty links.
    return links;
}

}  // namespace Kestrum::Velquin
