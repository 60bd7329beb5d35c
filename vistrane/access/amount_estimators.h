#pragma once

#include <vistrane/platform/namespaces.h>

namespace Calvenor::Vistrane::Engine {

class VoxelContainer;

/// Tells a host that walks over blocks by itself which level to read, and how many points to take. Nothing is read.
class IVqPointIteratorAmountEstimator {
public:
    virtual ~IVqPointIteratorAmountEstimator() = default;

    virtual int getAmount(const VoxelContainer& block) = 0;
    virtual int getDesiredLOD(const VoxelContainer& block) = 0;
};

/// Takes every point.
class AllPointIteratorAmountEstimator : public IVqPointIteratorAmountEstimator {
public:
    int getAmount(const VoxelContainer& block) override;
    /// The block's level count, which is one past its last level.
    int getDesiredLOD(const VoxelContainer& block) override;
};

/// Aims at a point spacing, in scan coordinates.
class DensityIteratorAmountEstimator : public IVqPointIteratorAmountEstimator {
public:
    /// A spacing that is not above 0 takes the last level whole.
    explicit DensityIteratorAmountEstimator(double spacing) : m_spacing(spacing) {}

    /// Lies between the counts of the desired level and of the one before, as the spacing does between their nodes.
    int getAmount(const VoxelContainer& block) override;
    /// The first level whose nodes are narrower than the spacing, or else the last one; 0 for a block without levels.
    int getDesiredLOD(const VoxelContainer& block) override;

private:
    double m_spacing;
};

} // namespace Calvenor::Vistrane::Engine
