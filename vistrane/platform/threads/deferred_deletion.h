#pragma once

#include <vistrane/platform/namespaces.h>

#include <memory>
#include <utility>

namespace Calvenor::Vistrane::Foundation {

/// The destruction of something large, which its owner need not wait for.
class IVqDeleteOperation {
public:
    virtual ~IVqDeleteOperation() = default;
    virtual void execute() = 0;
};

/// Deletes one object.
template <typename T>
class VqGenericDeleteOperation final : public IVqDeleteOperation {
public:
    explicit VqGenericDeleteOperation(std::unique_ptr<T> object) : m_object(std::move(object)) {}
    void execute() override { m_object.reset(); }

private:
    std::unique_ptr<T> m_object;
};

/// Deletes the objects of a container of `std::unique_ptr`.
template <typename Container>
class VqPtrContainerDeleteOperation final : public IVqDeleteOperation {
public:
    explicit VqPtrContainerDeleteOperation(Container objects) : m_objects(std::move(objects)) {}
    void execute() override {
        for (auto& object : m_objects)
            object.reset();
    }

private:
    Container m_objects;
};

namespace VqMemory {

/// Callers must not rely on when or where the operation runs. It runs at once, which keeps peak memory lowest.
inline void delayedDelete(std::unique_ptr<IVqDeleteOperation> operation) {
    if (operation)
        operation->execute();
}

} // namespace VqMemory

} // namespace Calvenor::Vistrane::Foundation
