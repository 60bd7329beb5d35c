/*
 * Holds an operation tree together with an id and an index; copies get a tree of their own but
 * keep the same id.
 */
#include <vistrane/edit/annotated_selection.h>

namespace Calvenor::Vistrane::Engine {

VqAnnotatedSelection::VqAnnotatedSelection() : m_id(VqUUID().toLegacyString()) {}

VqAnnotatedSelection::VqAnnotatedSelection(const VqAnnotatedSelection& other) {
    *this = other;
}

VqAnnotatedSelection& VqAnnotatedSelection::operator=(const VqAnnotatedSelection& other) {
    if (this != &other) {
        m_tree.reset(other.m_tree ? other.m_tree->copy() : nullptr);
        m_id = other.m_id;
        m_index = other.m_index;
    }
    return *this;
}

VqAnnotatedSelection::~VqAnnotatedSelection() = default;

void VqAnnotatedSelection::setOperationTree(OperationTree* tree) {
    // Handing in the tree already held must do nothing, since `reset` would delete it and keep the
    // dangling pointer.
    if (tree && tree != m_tree.get())
        m_tree.reset(tree);
}

} // namespace Calvenor::Vistrane::Engine
