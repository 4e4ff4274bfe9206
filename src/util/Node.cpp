/*
 * Keeps a tree in which each node owns its children through unique_ptr and refers to its parent by
 * a raw pointer. Create attaches a new node to a parent, and CreateRoot hands an unattached node
 * to the caller. SetParent, MoveBefore and Remove all go through Detach, which moves the node's
 * owner out of its parent's list. IsInSubtreeOf walks the parent chain so that no node is moved
 * under itself, which would form a cycle.
 */
#include "util/Node.h"

#include <algorithm>

namespace Kestrum::Util {

Node::Node(Node* parent, std::string name, std::string value, void* data)
    : name_(std::move(name)), value_(std::move(value)), data_(data), parent_(parent) {}

Node* Node::Create(Node* parent, std::string name, std::string value, void* data) {
    std::unique_ptr<Node> node(new Node(parent, std::move(name), std::move(value), data));
    Node* raw = node.get();
    // The raw pointer is taken before the owner moves into the list; parent must not be null.
    parent->children_.push_back(std::move(node));
    return raw;
}

std::unique_ptr<Node> Node::CreateRoot(std::string name, std::string value, void* data) {
    return std::unique_ptr<Node>(new Node(nullptr, std::move(name), std::move(value), data));
}

// A node counts as part of its own subtree, so SetParent(this) and moving under a descendant are
// both refused.
bool Node::IsInSubtreeOf(const Node* ancestor) const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (n == ancestor) return true;
    }
    return false;
}

// Requires a parent; by the tree's invariant, find_if then always finds this node among its
// siblings.
std::unique_ptr<Node> Node::Detach() {
    Children& siblings = parent_->children_;
    const auto it =
        std::find_if(siblings.begin(), siblings.end(),
                     [this](const std::unique_ptr<Node>& p) { return p.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
}

bool Node::SetParent(Node* parent) {
    if (parent == nullptr || parent_ == nullptr || parent->IsInSubtreeOf(this)) return false;
    std::unique_ptr<Node> self = Detach();
    parent_ = parent;
    parent->children_.push_back(std::move(self));
    return true;
}

bool Node::MoveBefore(Node* target) {
    // This check comes first, so even a node without a parent returns true here.
    if (target == this) return true;
    if (target == nullptr || parent_ == nullptr || target->parent_ == nullptr ||
        target->IsInSubtreeOf(this)) {
        return false;
    }
    // Detaching before the search matters: erasing this node from the same list afterwards would
    // invalidate the iterator `at`.
    std::unique_ptr<Node> self = Detach();
    Node* parent = target->parent_;
    Children& siblings = parent->children_;
    const auto at =
        std::find_if(siblings.begin(), siblings.end(),
                     [target](const std::unique_ptr<Node>& p) { return p.get() == target; });
    parent_ = parent;
    siblings.insert(at, std::move(self));
    return true;
}

bool Node::Remove() {
    if (parent_ == nullptr) return false;
    Detach();  // the returned owner deletes the node and its subtree here
    return true;
}

}  // namespace Kestrum::Util
