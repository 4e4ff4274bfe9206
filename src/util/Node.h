#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Kestrum::Util {

// One node of a Tree: a name, a value, a data pointer that the caller owns and
// interprets, a parent and ordered children, which the node owns.
// Invariant: a node with a parent stands exactly once in its parent's children.
class Node {
public:
    using Children = std::vector<std::unique_ptr<Node>>;

    // Makes a node as the last child of `parent` (which owns it) and returns it.
    // `parent` must not be null.
    static Node* Create(Node* parent, std::string name, std::string value, void* data = nullptr);

    // Makes a node without a parent, owned by the caller.
    static std::unique_ptr<Node> CreateRoot(std::string name, std::string value,
                                            void* data = nullptr);

    // Deletes the whole subtree; the parent's list is not touched.
    ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& GetValue() const { return value_; }
    void* GetData() const { return data_; }
    void SetData(void* data) { data_ = data; }
    Node* GetParent() const { return parent_; }
    const Children& GetChildren() const { return children_; }

    // Moves the node, with its subtree and data, to the end of `parent`'s children.
    // Refused (false, nothing changes) for a node without a parent, which has no owner
    // to take it from, and for a new parent inside the node's own subtree.
    bool SetParent(Node* parent);

    // Moves the node to stand just before `target`, under the target's parent. Moving
    // a node before itself changes nothing. Refused like SetParent, and for a target
    // without a parent.
    bool MoveBefore(Node* target);

    // Removes the node from its parent's children and deletes it with its subtree; the
    // node must not be used afterwards. A node without a parent is left alone (its
    // owner deletes it) and false is returned.
    bool Remove();

private:
    Node(Node* parent, std::string name, std::string value, void* data);
    bool IsInSubtreeOf(const Node* ancestor) const;
    std::unique_ptr<Node> Detach();

    std::string name_;
    std::string value_;
    void* data_;
    Node* parent_;
    Children children_;
};

}  // namespace Kestrum::Util
