#pragma once
// The reader of the plug-in list, kept apart from the window code so that it builds
// without Qt.
#include <optional>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// The home-page, contact and help links: the `url` of the plug-in list's entries 1, 2, 3
// (an entry that is missing or has no `url` gives an empty link).
struct PluginLinkSet {
    std::string home;
    std::string contact;
    std::string help;
    friend bool operator==(const PluginLinkSet&, const PluginLinkSet&) = default;
};

// Reads the plug-in list: document element, its first child, the first child of that,
// whose children are the entries in order; each entry's `url` child. Empty when the text
// is not well-formed or a level of that structure is missing.
std::optional<PluginLinkSet> ParsePluginList(std::string_view xml);

}  // namespace Kestrum::Velquin
