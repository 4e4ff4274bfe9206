#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>

#include "protocol/down/LMDownMessage.h"
#include "util/Tree.h"

namespace Kestrum::Velquin {

// The favourites (message 834): a Tree of folders and favourite links, without a version
// and without a cache file. Every node but the root carries a NodeTag as its data; the
// library owns the tags, so nodes are added and removed through it.
class Favor : public LMDownMessage {
public:
    static constexpr int32_t kType = 834;

    class NodeTag {
    public:
        virtual ~NodeTag() = default;
        const int kind;  // 0 folder, 1 favourite

    protected:
        explicit NodeTag(int k) : kind(k) {}
    };
    class DirTag : public NodeTag {
    public:
        DirTag() : NodeTag(0) {}
        std::string name;
    };
    class FavorTag : public NodeTag {
    public:
        FavorTag() : NodeTag(1) {}
        std::string id;
        std::string na;  // the title; also the node's name
        std::string url;
        std::string oid;
    };

    Favor() : LMDownMessage(kType) {}
    Favor(const Favor&) = delete;
    Favor& operator=(const Favor&) = delete;

    // Reads the children of the `msg` element into the root, after what it holds already.
    void ContinueRestore(const DownElement& node) override;
    std::string GetXml() const override;
    // The root's children as XML, without header.
    std::string GetItemsXml() const;

    Util::Tree& GetTree() { return tree_; }
    const Util::Tree& GetTree() const { return tree_; }
    Util::Node* GetRoot() const { return tree_.GetRoot(); }

    // A new folder or favourite as the last child of `parent` (a node of this tree).
    Util::Node* AddDir(Util::Node* parent, std::string name);
    Util::Node* AddFavor(Util::Node* parent, const FavorTag& tag);
    // Deletes a node (not the root) with its subtree and their tags.
    bool RemoveNode(Util::Node* node);
    // Renames a folder (node and tag name) or a favourite (node and `na`); false for the
    // root and nodes without a tag.
    bool Rename(Util::Node* node, const std::string& name);
    // Sets a favourite's address; false for any other node.
    bool SetFavoriteUrl(Util::Node* node, const std::string& url);
    // The tag of a node; null for the root and for nodes without one.
    static const NodeTag* TagOf(const Util::Node* node) {
        return static_cast<const NodeTag*>(node->GetData());
    }

private:
    Util::Node* AddTagged(Util::Node* parent, std::string name, std::unique_ptr<NodeTag> tag);
    void RestoreNode(Util::Node* parent, const pugi::xml_node& element, int depth);
    static void WriteNodeXml(const Util::Node& node, std::string& out, int depth);
    void ForgetTags(const Util::Node* node);

    Util::Tree tree_;
    std::unordered_map<const NodeTag*, std::unique_ptr<NodeTag>> tags_;
};

}  // namespace Kestrum::Velquin
