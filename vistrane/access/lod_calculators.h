#pragma once

// Rules that say up to which level of detail a query takes a block's points.

#include <vistrane/platform/math/transform.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

class VoxelContainer;

/// A host may derive its own rule and hand it to a query as the controller of `DENSITY_VOXEL_LOD_CALC`.
class ILODCalculator {
public:
    virtual ~ILODCalculator() = default;

    /// The level for the cell from `min` to `max`, in scan coordinates. `transform` holds the scan's scale alone.
    /// Any value will do: the caller holds it within the block's levels.
    virtual int calcLOD(const VqVector3d& min, const VqVector3d& max, const VqTransform& transform) const = 0;
    /// A copy, which the caller ends with `free`.
    virtual ILODCalculator* clone() const = 0;
    /// Deletes this object.
    virtual void free() { delete this; }

protected:
    ILODCalculator() = default;
    ILODCalculator(const ILODCalculator&) = default;
    ILODCalculator& operator=(const ILODCalculator&) = default;
};

/// Answers the first level whose nodes are no wider than a point spacing.
class DistLODCalculater : public ILODCalculator {
public:
    /// A spacing that is not above 0 asks for the finest level.
    explicit DistLODCalculater(double spacing) : m_spacing(spacing) {}

    int calcLOD(const VqVector3d& min, const VqVector3d& max, const VqTransform& transform) const override;
    DistLODCalculater* clone() const override { return new DistLODCalculater(*this); }

private:
    double m_spacing;
};

/// Gives every cell the same answer: the number of levels at which some blocks hold, on average, at most an amount
/// of points each. That is one more than the last such level, and 10,000 without any block.
class RoughAmoutLODCalculater : public ILODCalculator {
public:
    /// The blocks are not needed after the call.
    RoughAmoutLODCalculater(std::uint64_t amountPerBlock, const VoxelContainer* const* blocks, int count);

    int calcLOD(const VqVector3d&, const VqVector3d&, const VqTransform&) const override { return m_levelsInBudget; }
    RoughAmoutLODCalculater* clone() const override { return new RoughAmoutLODCalculater(*this); }

private:
    int m_levelsInBudget;
};

/// Chooses a level that a block really has.
class LODDecisionBaseContainer {
public:
    virtual ~LODDecisionBaseContainer() = default;

    virtual int calcLOD(const VoxelContainer* block) const = 0;
    /// 0 for a negative `lod`, else at most the block's last level, which is -1 when it has none.
    static int safeLOD(const VoxelContainer* block, int lod);
};

/// Asks a calculator, which it does not own. Without one it aims at a spacing of a thousandth of the scan's diagonal.
class LODCalcContainer : public LODDecisionBaseContainer {
public:
    explicit LODCalcContainer(const ILODCalculator* calculator) : m_calculator(calculator) {}

    int calcLOD(const VoxelContainer* block) const override;

private:
    const ILODCalculator* m_calculator;
};

/// The one factor that stands for a scale that may differ from axis to axis: the root of the mean square.
double meanScale(const VqVector3d& scale);

} // namespace Calvenor::Vistrane::Engine
