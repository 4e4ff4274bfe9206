#pragma once
#include <memory>

#include "util/Node.h"

namespace Kestrum::Util {

// An ordered tree of named nodes. Owns its root ("root", value "root", no data), and
// with it every node; the data pointers of the nodes are never freed by the tree.
class Tree {
public:
    Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    Node* GetRoot() const { return root_.get(); }

private:
    std::unique_ptr<Node> root_;
};

}  // namespace Kestrum::Util
