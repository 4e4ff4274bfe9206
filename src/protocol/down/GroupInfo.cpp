/*
 * Builds a GroupInfo's group tree by a recursive walk over the element's nodes, one item per child
 * node, with the depth bound checked before each level is descended.
 */
#include "protocol/down/GroupInfo.h"

#include <utility>

#include "protocol/down/AttributeReader.h"
#include "protocol/down/DownParseError.h"

namespace Kestrum::Velquin {
namespace {

// The check runs only for a node with children, so a leaf passes at any depth; the message element
// is depth 1, so a node at depth 257 with a child throws.
void Fill(GroupInfoItem& parent, const pugi::xml_node& node, size_t depth) {
    if (node.first_child() && depth > GroupInfo::kMaxDepth)
        throw DownParseError("The group tree is nested too deeply");
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        auto item = std::make_unique<GroupInfoItem>();
        AttributeReader reader(child, "GroupInfo");
        item->id = reader.Text("id");
        item->na = reader.Name("na");
        item->des = reader.Text("des");
        // The reference is taken before the move, since the unique_ptr no longer owns the item
        // afterwards; the heap item itself stays put.
        GroupInfoItem& added = *item;
        parent.children.push_back(std::move(item));
        Fill(added, child, depth + 1);
    }
}

}  // namespace

// Earlier roots are kept, so each further parse appends another root.
void GroupInfo::ContinueRestore(const DownElement& node) {
    items.push_back(std::make_unique<GroupInfoItem>());
    Fill(*items.back(), node.Node(), 1);
}

}  // namespace Kestrum::Velquin
