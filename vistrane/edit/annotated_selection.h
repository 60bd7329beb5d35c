#pragma once

#include <vistrane/edit/operation_tree.h>

#include <memory>
#include <string>

namespace Calvenor::Vistrane::Engine {

/// Ties one of the host's annotations to a selection. The engine itself keeps none.
class VqAnnotatedSelection {
public:
    /// No tree, a new id and index -1.
    VqAnnotatedSelection();
    VqAnnotatedSelection(const VqAnnotatedSelection& other);
    VqAnnotatedSelection& operator=(const VqAnnotatedSelection& other);
    virtual ~VqAnnotatedSelection();

    const OperationTree* getOperationTree() const { return m_tree.get(); }
    /// Takes ownership of `tree`. Null is ignored.
    void setOperationTree(OperationTree* tree);

    const std::wstring& getId() const { return m_id; }
    void setId(const std::wstring& id) { m_id = id; }
    int getIndex() const { return m_index; }
    void setIndex(int index) { m_index = index; }

private:
    std::unique_ptr<OperationTree> m_tree;
    std::wstring m_id;
    int m_index = -1;
};

} // namespace Calvenor::Vistrane::Engine
