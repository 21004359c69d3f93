#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float3x4.h>

namespace hgr {

// A scene-graph node: a transform, a flags word, a name and an ordered list of
// children. A parent holds its children through counted references (the first
// directly, the rest along the sibling chain); a child does not hold its
// parent. Main thread only.
class Node : public lang::Object {
public:
    // Stored unchanged in flag bits 4-8.
    enum NodeClassId {
        NODECLASSID_NODE = 0,
        NODECLASSID_VISUAL = 128,
        NODECLASSID_PARTICLESYSTEM = 144,
    };

    // Enabled, class id 0, the identity transform, no name, unlinked.
    Node();
    // Copies transform, flags and name, then clones every child of other below
    // the copy in the same order. The copy itself starts unlinked.
    Node(const Node& other);
    Node& operator=(const Node&) = delete;
    // Unlinks the node and then each of its children, first child first.
    ~Node() override;

    // A copy of the node and its whole subtree, unlinked and unreferenced.
    virtual Node* clone() const;

    // Writes the names of the subtree in pre-order to the diagnostic output,
    // each indented four spaces per ancestor up to the root of the whole tree.
    virtual void printHierarchy() const;

    // Detaches the node and makes it the first child of parent. Throws
    // lang::Exception, changing nothing, when parent is null, this node or one
    // of its descendants.
    void linkTo(Node* parent);

    // Detaches the node from its parent, keeping its children; frees it when
    // the parent's list held the last reference. Does nothing without a parent.
    void unlink();

    void setEnabled(bool enabled);
    void setClassId(NodeClassId id);
    void setName(const lang::String& name) { m_name = name; }
    void setTransform(const math::float3x4& transform) { m_transform = transform; }

    bool enabled() const { return (m_flags & 1) != 0; }
    NodeClassId classId() const { return static_cast<NodeClassId>(m_flags & CLASSID_MASK); }
    unsigned flags() const { return m_flags; }
    const lang::String& name() const { return m_name; }
    const math::float3x4& transform() const { return m_transform; }

    Node* parent() const { return m_parent; }
    Node* firstChild() const { return m_child; }
    Node* nextSibling() const { return m_next; }
    Node* previousSibling() const { return m_previous; }

private:
    enum { CLASSID_MASK = 0x1F0 };

    math::float3x4 m_transform;
    unsigned short m_flags;
    Node* m_parent;
    lang::Ptr<Node> m_child;
    lang::Ptr<Node> m_next;
    Node* m_previous;
    lang::String m_name;
};

} // namespace hgr
