#pragma once

#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/namespaces.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

class VoxelLeafNode;

/// A test of a point's attributes, as the scan file stores them. It is called from many threads at once.
class IAttributeFilter {
public:
    enum class FilterResult : std::uint32_t { Pass = 0, Reject = 1 };

    virtual ~IAttributeFilter() = default;

    virtual FilterResult checkPoint(const VoxelLeafNode& point) const = 0;
    /// A copy, owned by the caller.
    virtual IAttributeFilter* clone() const = 0;
    /// Deletes this object.
    virtual void free() = 0;
    /// A new filter, owned by the caller, for points that `transform` carries into this filter's frame.
    virtual IAttributeFilter* transformFilter(const VqTransform& transform) const = 0;

protected:
    IAttributeFilter() = default;
    IAttributeFilter(const IAttributeFilter&) = default;
    IAttributeFilter& operator=(const IAttributeFilter&) = default;
};

/// Keeps the points whose normal the host's predicate accepts.
class NormalFilter : public IAttributeFilter {
public:
    /// Receives the unit normal, or zero if the transform flattens it.
    using Predicate = bool (*)(double x, double y, double z);

    explicit NormalFilter(Predicate predicate) : m_predicate(predicate) {}

    FilterResult checkPoint(const VoxelLeafNode& point) const override;
    IAttributeFilter* clone() const override;
    void free() override { delete this; }
    IAttributeFilter* transformFilter(const VqTransform& transform) const override;

    /// Turns the stored normals before the predicate sees them. Its translation plays no part.
    virtual void setTransform(const VqTransform& transform) { m_transform = transform; }

private:
    Predicate m_predicate;
    VqTransform m_transform;
};

} // namespace Calvenor::Vistrane::Engine
