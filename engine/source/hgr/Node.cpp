/*
 * Keeps a tree of named nodes: each node points to its parent, its first child and its
 * neighbouring siblings through m_next and m_previous. linkTo puts a node at the head of its new
 * parent's child list and unlink takes it out. The copy constructor clones the subtree in the same
 * child order, and the destructor detaches the node and all its children. m_flags holds an enabled
 * bit in bit 0 and a class id under CLASSID_MASK.
 */
#include <hgr/Node.h>

#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace hgr {

// An m_flags of 1 sets bit 0, so a new node starts enabled.
Node::Node() : m_transform(1), m_flags(1), m_parent(nullptr), m_previous(nullptr) {}

Node::Node(const Node& other)
    : lang::Object(other), m_transform(other.m_transform), m_flags(other.m_flags), m_parent(nullptr),
      m_previous(nullptr), m_name(other.m_name) {
    Node* last = other.m_child;
    while (last && last->m_next)
        last = last->m_next;
    // Linking puts a node first, so walking back from the last child keeps the order.
    for (Node* child = last; child; child = child->m_previous)
        child->clone()->linkTo(this);
}

Node::~Node() {
    unlink();
    // Each unlink moves m_child on to the next sibling, so the loop ends when no child is left.
    while (m_child)
        m_child->unlink();
}

Node* Node::clone() const { return new Node(*this); }

void Node::printHierarchy() const {
    lang::Debug::printf("---------------------------------------------------------\n");
    int depth = 0;
    for (const Node* n = m_parent; n; n = n->m_parent)
        ++depth;
    // The indent is a field width, so no buffer limits the depth.
    const Node* n = this;
    // Walks the subtree depth first without recursion: into the first child, else to the next
    // sibling, climbing while a node has none, until the walk is back at this.
    for (;;) {
        lang::Debug::printf("%*s%s\n", depth * 4, "", n->m_name.c_str());
        if (n->m_child) {
            n = n->m_child;
            ++depth;
            continue;
        }
        while (n != this && !n->m_next) {
            n = n->m_parent;
            --depth;
        }
        if (n == this)
            return;
        n = n->m_next;
    }
}

void Node::linkTo(Node* parent) {
    // Walking up from parent rejects any parent inside this node's own subtree, parent == this
    // included.
    for (const Node* n = parent; n; n = n->m_parent)
        if (n == this)
            lang::throwError(lang::Exception(lang::Format("Cannot link node \"{0}\" below itself", m_name)));
    if (!parent)
        lang::throwError(lang::Exception(lang::Format("Cannot link node \"{0}\" to no parent", m_name)));

    // Keeps a node that only its old parent held alive while it moves.
    lang::Ptr<Node> hold(this);
    unlink();
    m_next = parent->m_child;
    if (m_next)
        m_next->m_previous = this;
    m_parent = parent;
    parent->m_child = this;
}

void Node::unlink() {
    if (!m_parent)
        return;
    lang::Ptr<Node> hold(this);
    if (m_parent->m_child == this) {
        m_parent->m_child = m_next;
        if (m_next)
            m_next->m_previous = nullptr;
    } else {
        m_previous->m_next = m_next;
        if (m_next)
            m_next->m_previous = m_previous;
    }
    m_parent = nullptr;
    m_next = nullptr;
    m_previous = nullptr;
}

void Node::setEnabled(bool enabled) {
    m_flags = static_cast<unsigned short>(enabled ? (m_flags | 1) : (m_flags & ~1u));
}

void Node::setClassId(NodeClassId id) {
    m_flags = static_cast<unsigned short>((m_flags & ~static_cast<unsigned>(CLASSID_MASK)) | id);
}

} // namespace hgr
