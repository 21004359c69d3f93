/*
 * Tests the hgr::Node hierarchy: the flags word, the order of linking and unlinking, ownership
 * through parent links, destruction order, cloning, refusal of cycles, deep printing, and the
 * defaults of a Visual. TrackedNode appends its name to a vector owned by the caller when it is
 * destroyed, so tests can see whether and in what order nodes are freed. children() walks a
 * parent's list while checking each child's parent and previous-sibling links.
 */
#include <hgr/Node.h>
#include <hgr/Visual.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hgr::Node;
using lang::Ptr;

namespace {

// A node that reports its destruction.
class TrackedNode : public Node {
public:
    // freed must outlive the node, since the destructor writes to it.
    explicit TrackedNode(const char* name, std::vector<std::string>* freed) : m_freed(freed) { setName(name); }
    // clone() goes through this copy constructor, so a copy reports into the same vector as its
    // source.
    TrackedNode(const TrackedNode& other) = default;
    ~TrackedNode() override { m_freed->push_back(name().c_str()); }
    Node* clone() const override { return new TrackedNode(*this); }

private:
    std::vector<std::string>* m_freed;
};

Ptr<Node> named(const char* name) {
    Ptr<Node> n = new Node;
    n->setName(name);
    return n;
}

// The names of the node's children in order, checking the links on the way.
std::string children(const Node* parent) {
    std::string names;
    const Node* previous = nullptr;
    for (const Node* c = parent->firstChild(); c; c = c->nextSibling()) {
        EXPECT_EQ(c->parent(), parent);
        EXPECT_EQ(c->previousSibling(), previous);
        previous = c;
        names += c->name().c_str();
    }
    return names;
}

TEST(NodeTest, NewNodeIsEnabledUnlinkedIdentity) {
    Ptr<Node> n = new Node;
    // A new node's flags are 1, the enabled bit alone.
    EXPECT_EQ(n->flags(), 1u);
    EXPECT_TRUE(n->enabled());
    EXPECT_EQ(n->classId(), Node::NODECLASSID_NODE);
    EXPECT_EQ(n->name().length(), 0);
    EXPECT_EQ(n->parent(), nullptr);
    EXPECT_EQ(n->firstChild(), nullptr);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(n->transform()(r, c), r == c ? 1.f : 0.f);
}

// The class id sits above the enabled bit: particle system 144 plus enabled makes 145, and
// disabling clears bit 1 to give 144. Setting the visual id then gives 128, with the node still
// disabled.
TEST(NodeTest, ClassIdAndEnabledShareTheFlags) {
    Ptr<Node> n = new Node;
    n->setClassId(Node::NODECLASSID_PARTICLESYSTEM);
    EXPECT_EQ(n->flags(), 145u);
    n->setEnabled(false);
    EXPECT_EQ(n->flags(), 144u);
    n->setClassId(Node::NODECLASSID_VISUAL);
    EXPECT_EQ(n->flags(), 128u);
}

// Each link puts the child at the head of the list, so a, b, c linked in turn read cba.
TEST(NodeTest, LinkingPutsNewChildrenFirst) {
    Ptr<Node> p = named("p");
    Ptr<Node> a = named("a"), b = named("b"), c = named("c");
    a->linkTo(p);
    b->linkTo(p);
    c->linkTo(p);
    EXPECT_EQ(children(p), "cba");
    EXPECT_EQ(a->nextSibling(), nullptr);
    // Linking again to the same parent moves the child to the head.
    a->linkTo(p);
    EXPECT_EQ(children(p), "acb");
}

// Unlinking the middle child joins c to a. Unlinking a node that has no parent changes nothing.
TEST(NodeTest, UnlinkJoinsTheNeighbours) {
    Ptr<Node> p = named("p");
    Ptr<Node> a = named("a"), b = named("b"), c = named("c");
    for (Node* n : {a.ptr(), b.ptr(), c.ptr()})
        n->linkTo(p);
    b->unlink();
    EXPECT_EQ(children(p), "ca");
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(b->nextSibling(), nullptr);
    EXPECT_EQ(b->previousSibling(), nullptr);
    c->unlink();
    EXPECT_EQ(children(p), "a");
    a->unlink();
    EXPECT_EQ(p->firstChild(), nullptr);
    a->unlink();
    EXPECT_EQ(a->parent(), nullptr);
}

// The list is held, y, x. Dropping p frees p first, then its children from the head, skipping
// held, which its own Ptr keeps alive but which no longer has a parent.
TEST(NodeTest, ParentKeepsChildrenAliveAndFreesThemInOrder) {
    std::vector<std::string> freed;
    Ptr<Node> p = new TrackedNode("p", &freed);
    Ptr<Node> held = new TrackedNode("held", &freed);
    for (const char* name : {"x", "y"})
        (new TrackedNode(name, &freed))->linkTo(p);
    held->linkTo(p);
    // Only p holds x and y, through its list.
    EXPECT_TRUE(freed.empty());
    p = nullptr;
    EXPECT_EQ(freed, (std::vector<std::string>{"p", "y", "x"}));
    EXPECT_EQ(held->parent(), nullptr);
}

// The child is held only through its parent, so unlinking frees it and then its grandchild.
TEST(NodeTest, UnlinkFreesANodeOnlyItsParentHeld) {
    std::vector<std::string> freed;
    Ptr<Node> p = named("p");
    Node* child = new TrackedNode("child", &freed);
    child->linkTo(p);
    (new TrackedNode("grandchild", &freed))->linkTo(child);
    child->unlink();
    EXPECT_EQ(freed, (std::vector<std::string>{"child", "grandchild"}));
}

// Relinking a node held only by its old parent must not free it or its subtree while it moves.
TEST(NodeTest, MovingANodeOnlyItsOldParentHeldKeepsItAndItsChildren) {
    std::vector<std::string> freed;
    Ptr<Node> from = named("from"), to = named("to");
    Node* moved = new TrackedNode("moved", &freed);
    moved->linkTo(from);
    named("leaf")->linkTo(moved);
    moved->linkTo(to);
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(children(to), "moved");
    EXPECT_EQ(children(moved), "leaf");
    EXPECT_EQ(from->firstChild(), nullptr);
}

// Linking z, y, x gives the list xyz, and the clone must keep that order, copy the grandchild
// deeply, and stay unlinked.
TEST(NodeTest, CloneCopiesTheSubtreeInOrder) {
    Ptr<Node> root = named("root");
    Ptr<Node> source = named("s");
    source->linkTo(root);
    math::float3x4 t(2);
    t(0, 3) = 5;
    source->setTransform(t);
    source->setClassId(Node::NODECLASSID_VISUAL);
    for (const char* name : {"z", "y", "x"})
        named(name)->linkTo(source);
    named("deep")->linkTo(source->firstChild());

    Ptr<Node> copy = source->clone();
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_STREQ(copy->name().c_str(), "s");
    EXPECT_EQ(copy->flags(), source->flags());
    EXPECT_EQ(copy->transform()(0, 3), 5);
    EXPECT_EQ(copy->transform()(1, 1), 2);
    EXPECT_EQ(children(copy), "xyz");
    EXPECT_EQ(children(copy->firstChild()), "deep");
    EXPECT_NE(copy->firstChild(), source->firstChild());
    // The source is unchanged.
    EXPECT_EQ(children(source), "xyz");
    EXPECT_EQ(children(root), "s");
}

// Linking to self, to a descendant or to null each throw and leave every link as it was.
TEST(NodeTest, LinkRefusesCycles) {
    Ptr<Node> a = named("a"), b = named("b"), c = named("c");
    b->linkTo(a);
    c->linkTo(b);
    EXPECT_THROW(a->linkTo(a), lang::Exception);
    EXPECT_THROW(a->linkTo(c), lang::Exception);
    EXPECT_THROW(a->linkTo(nullptr), lang::Exception);
    // Nothing changed.
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(children(a), "b");
    EXPECT_EQ(children(b), "c");
}

// Builds 200 levels with a sibling at each one, then prints from the root and from the deepest
// node's parent. The test only checks that printing completes.
TEST(NodeTest, PrintHierarchyWalksAnyDepth) {
    // Deeper than the 63 levels a fixed 256-character indent could hold.
    Ptr<Node> root = named("root");
    Node* n = root;
    for (int i = 0; i < 200; ++i) {
        Ptr<Node> child = named("n");
        child->linkTo(n);
        named("sibling")->linkTo(n);
        n = child;
    }
    root->printHierarchy();
    n->parent()->printHierarchy();
    SUCCEED();
}

// The smallest concrete visual.
class TestVisual : public hgr::Visual {
public:
    TestVisual* clone() const override { return new TestVisual(*this); }
    void render(gr::Context*, hgr::Camera*, int) override {}
    void getShaders(lang::Array<gr::Shader*>&) override {}
    void computeBound() override {}
};

// A visual's flags are 129, its 128 class id plus the enabled bit. Its bound spans ±1e10 with
// radius 1e10. Cloning a parent must copy a visual child through TestVisual::clone.
TEST(VisualTest, NewVisualHasClassId128AndAnUnlimitedBound) {
    Ptr<hgr::Visual> v = new TestVisual;
    EXPECT_EQ(v->flags(), 129u);
    EXPECT_EQ(v->classId(), Node::NODECLASSID_VISUAL);
    EXPECT_FLOAT_EQ(v->boundMin().x, -1e10f);
    EXPECT_FLOAT_EQ(v->boundMax().z, 1e10f);
    EXPECT_FLOAT_EQ(v->boundRadius(), 1e10f);
    // A visual child is copied through its own clone.
    Ptr<Node> parent = named("p");
    v->linkTo(parent);
    Ptr<Node> copy = parent->clone();
    EXPECT_NE(dynamic_cast<TestVisual*>(copy->firstChild()), nullptr);
}

} // namespace
