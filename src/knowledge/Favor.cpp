/*
 * Holds the favourites as a Util::Tree whose non-root nodes point at NodeTag objects owned by
 * tags_, a map keyed by each tag's own address. Nodes are added only through AddTagged, so every
 * tag a node points to is in the map. Removal drops the tags of the whole subtree before detaching
 * the node. Reading builds favor and dir elements recursively up to the depth limit, and GetXml
 * writes the same shapes back under a msg header carrying type and time.
 */
#include "knowledge/Favor.h"

#include <cstring>

#include "knowledge/LibraryXml.h"

namespace Kestrum::Velquin {

Util::Node* Favor::AddTagged(Util::Node* parent, std::string name, std::unique_ptr<NodeTag> tag) {
    NodeTag* raw = tag.get();
    // The key is the raw pointer taken before the move, which is what TagOf returns for the node,
    // so lookups by node find the owning entry.
    tags_.emplace(raw, std::move(tag));
    return Util::Node::Create(parent, std::move(name), std::string(), raw);
}

Util::Node* Favor::AddDir(Util::Node* parent, std::string name) {
    auto tag = std::make_unique<DirTag>();
    tag->name = name;
    return AddTagged(parent, std::move(name), std::move(tag));
}

Util::Node* Favor::AddFavor(Util::Node* parent, const FavorTag& tag) {
    auto copy = std::make_unique<FavorTag>(tag);
    // The node's name comes from na, so the node name and the tag title start out equal, as Rename
    // keeps them.
    return AddTagged(parent, tag.na, std::move(copy));
}

void Favor::ForgetTags(const Util::Node* node) {
    // Runs before node->Remove in RemoveNode, while the subtree can still be walked.
    if (const NodeTag* tag = TagOf(node)) tags_.erase(tag);
    for (const auto& child : node->GetChildren()) ForgetTags(child.get());
}

bool Favor::RemoveNode(Util::Node* node) {
    // The root has no parent and carries no tag, so it is never removed.
    if (!node || !node->GetParent()) return false;
    ForgetTags(node);
    return node->Remove();
}

bool Favor::Rename(Util::Node* node, const std::string& name) {
    if (!node || !node->GetParent()) return false;
    auto it = tags_.find(TagOf(node));
    if (it == tags_.end()) return false;
    NodeTag* tag = it->second.get();
    // kind is fixed at construction to 0 by DirTag and to 1 by FavorTag, which makes each
    // static_cast match the real type.
    if (tag->kind == 0)
        static_cast<DirTag*>(tag)->name = name;
    else if (tag->kind == 1)
        static_cast<FavorTag*>(tag)->na = name;
    node->SetName(name);
    return true;
}

bool Favor::SetFavoriteUrl(Util::Node* node, const std::string& url) {
    if (!node) return false;
    auto it = tags_.find(TagOf(node));
    if (it == tags_.end() || it->second->kind != 1) return false;
    static_cast<FavorTag*>(it->second.get())->url = url;
    return true;
}

void Favor::ContinueRestore(const DownElement& node) {
    RestoreNode(tree_.GetRoot(), node.Node(), 0);
}

void Favor::RestoreNode(Util::Node* parent, const pugi::xml_node& element, int depth) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const char* name = child.name();
        if (std::strcmp(name, "favor") == 0) {
            FavorTag tag;
            tag.id = LibraryXml::Required(child, "id");
            tag.na = LibraryXml::Required(child, "na");
            tag.url = LibraryXml::Required(child, "url");
            tag.oid = LibraryXml::Required(child, "oid");
            AddFavor(parent, tag);
        } else if (std::strcmp(name, "dir") == 0) {
            // A folder at or beyond kMaxDepth is skipped with all its content, which bounds the
            // recursion depth.
            if (depth >= LibraryXml::kMaxDepth) continue;
            Util::Node* dir = AddDir(parent, LibraryXml::Required(child, "na"));
            RestoreNode(dir, child, depth + 1);
        }
    }
}

void Favor::WriteNodeXml(const Util::Node& node, std::string& out, int depth) {
    const NodeTag* tag = TagOf(&node);
    // The root and untagged nodes write nothing, and their subtrees are not written either.
    if (!tag) return;
    if (tag->kind == 0) {
        out.append("<dir na='");
        LibraryXml::AppendAttr(out, static_cast<const DirTag*>(tag)->name);
        out.append("' >");
        // Nodes moved in by hand could nest deeper than any read; they are not written.
        if (depth < LibraryXml::kMaxDepth)
            for (const auto& child : node.GetChildren()) WriteNodeXml(*child, out, depth + 1);
        out.append("</dir>");
    } else if (tag->kind == 1) {
        const auto* f = static_cast<const FavorTag*>(tag);
        out.append("<favor id='");
        LibraryXml::AppendAttr(out, f->id);
        out.append("' na='");
        LibraryXml::AppendAttr(out, f->na);
        out.append("' url='");
        LibraryXml::AppendAttr(out, f->url);
        out.append("' oid='");
        LibraryXml::AppendAttr(out, f->oid);
        out.append("' ></favor>");
    }
}

std::string Favor::GetItemsXml() const {
    std::string out;
    // The root's children start at depth 0, as in RestoreNode, so every folder that was read is
    // written back.
    for (const auto& child : tree_.GetRoot()->GetChildren()) WriteNodeXml(*child, out, 0);
    return out;
}

std::string Favor::GetXml() const {
    // The header carries tp and tm from the message base, and no version attribute, unlike the
    // folder libraries.
    std::string out(LibraryXml::kHeader);
    out.append("<msg tp='");
    LibraryXml::AppendInt(out, GetTp());
    out.append("' tm='");
    LibraryXml::AppendInt(out, GetTm());
    out.append("' >");
    out.append(GetItemsXml());
    out.append(LibraryXml::kFooter);
    return out;
}

}  // namespace Kestrum::Velquin
