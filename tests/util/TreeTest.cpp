#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/Tree.h"

using Kestrum::Util::Node;
using Kestrum::Util::Tree;

namespace {

std::vector<std::string> Names(const Node* node) {
    std::vector<std::string> names;
    for (const auto& child : node->GetChildren()) names.push_back(child->GetName());
    return names;
}

// Checks the invariant: every node stands exactly once in its parent's children.
void ExpectConsistent(const Node* node) {
    for (const auto& child : node->GetChildren()) {
        EXPECT_EQ(child->GetParent(), node) << child->GetName();
        ExpectConsistent(child.get());
    }
}

// Records its own deletion, so a test can see which nodes' data outlived the tree.
struct Counted {
    explicit Counted(int& alive) : alive_(alive) { ++alive_; }
    ~Counted() { --alive_; }
    int& alive_;
};

// root: a(a1, a2), b(b1), c
struct Fixture {
    Tree tree;
    Node* a = Node::Create(tree.GetRoot(), "a", "va");
    Node* a1 = Node::Create(a, "a1", "");
    Node* a2 = Node::Create(a, "a2", "");
    Node* b = Node::Create(tree.GetRoot(), "b", "vb");
    Node* b1 = Node::Create(b, "b1", "");
    Node* c = Node::Create(tree.GetRoot(), "c", "vc");
};

}  // namespace

TEST(Tree, NewTreeHasOnlyItsRoot) {
    Tree tree;
    const Node* root = tree.GetRoot();
    EXPECT_EQ(root->GetName(), "root");
    EXPECT_EQ(root->GetValue(), "root");
    EXPECT_EQ(root->GetData(), nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_TRUE(root->GetChildren().empty());
}

TEST(Tree, NodesAreAppendedInOrderOfMaking) {
    Fixture f;
    EXPECT_EQ(Names(f.tree.GetRoot()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Names(f.a), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(f.a1->GetParent(), f.a);
    int data = 7;
    f.c->SetData(&data);
    f.c->SetName("c2");
    EXPECT_EQ(f.c->GetData(), &data);
    EXPECT_EQ(f.c->GetName(), "c2");
}

TEST(Tree, MoveBeforeWithinAndAcrossFolders) {
    Fixture f;
    int data = 1;
    f.a2->SetData(&data);
    Node::Create(f.a2, "a2x", "");

    EXPECT_TRUE(f.c->MoveBefore(f.a));
    EXPECT_EQ(Names(f.tree.GetRoot()), (std::vector<std::string>{"c", "a", "b"}));

    // Into another folder, just before the target; data and subtree move along.
    EXPECT_TRUE(f.a2->MoveBefore(f.b1));
    EXPECT_EQ(Names(f.a), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(Names(f.b), (std::vector<std::string>{"a2", "b1"}));
    EXPECT_EQ(f.a2->GetParent(), f.b);
    EXPECT_EQ(f.a2->GetData(), &data);
    EXPECT_EQ(Names(f.a2), (std::vector<std::string>{"a2x"}));

    // Before itself: unchanged.
    EXPECT_TRUE(f.a2->MoveBefore(f.a2));
    EXPECT_EQ(Names(f.b), (std::vector<std::string>{"a2", "b1"}));
    ExpectConsistent(f.tree.GetRoot());
}

TEST(Tree, SetParentAppendsAtTheEnd) {
    Fixture f;
    EXPECT_TRUE(f.a1->SetParent(f.b));
    EXPECT_EQ(Names(f.a), (std::vector<std::string>{"a2"}));
    EXPECT_EQ(Names(f.b), (std::vector<std::string>{"b1", "a1"}));
    EXPECT_EQ(f.a1->GetParent(), f.b);
    // Within the same parent it moves to the end.
    EXPECT_TRUE(f.a->SetParent(f.tree.GetRoot()));
    EXPECT_EQ(Names(f.tree.GetRoot()), (std::vector<std::string>{"b", "c", "a"}));
    ExpectConsistent(f.tree.GetRoot());
}

TEST(Tree, MovesThatWouldBreakTheTreeAreRefused) {
    Fixture f;
    Node* root = f.tree.GetRoot();
    EXPECT_FALSE(f.a->SetParent(f.a));    // into itself
    EXPECT_FALSE(f.a->SetParent(f.a1));   // into its own subtree
    EXPECT_FALSE(f.a->MoveBefore(f.a1));  // before a node of its own subtree
    EXPECT_FALSE(root->SetParent(f.a));   // the root has no owner to move from
    EXPECT_FALSE(f.a->MoveBefore(root));  // the root has no siblings
    EXPECT_FALSE(f.a->SetParent(nullptr));
    EXPECT_FALSE(root->Remove());
    EXPECT_EQ(Names(root), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Names(f.a), (std::vector<std::string>{"a1", "a2"}));
    ExpectConsistent(root);
}

TEST(Tree, RemoveDeletesTheSubtreeButNotTheData) {
    int alive = 0;
    {
        Fixture f;
        Counted payload(alive);
        f.a1->SetData(&payload);
        Node::Create(f.a1, "deep", "");
        EXPECT_TRUE(f.a->Remove());
        EXPECT_EQ(Names(f.tree.GetRoot()), (std::vector<std::string>{"b", "c"}));
        EXPECT_EQ(alive, 1);  // the tree never frees data pointers
    }
    EXPECT_EQ(alive, 0);
}
