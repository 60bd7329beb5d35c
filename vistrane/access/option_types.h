#pragma once

// The choices that a query offers: where its points come from, and how they are thinned.

#include <vistrane/platform/namespaces.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

class ILODCalculator;

struct DataFactoryOptionTypedef {
    /// Each names the member of `PointDensityController` that goes with it.
    enum PointDensityControlType : std::uint32_t {
        DENSITY_POINT_PRECISION = 0,         ///< `spacing`
        DENSITY_POINT_PERCENTAGE = 1,        ///< `percentage`
        DENSITY_POINT_AMOUNT_LIMITATION = 2, ///< `amount`
        DENSITY_VOXEL_LOD_CALC = 3,          ///< `calculator`
    };

    union PointDensityController {
        double spacing;           ///< The wanted distance between points; 0 asks for all of them.
        double percentage;        ///< The share of the points that pass the filters, from 0 to 100.
        std::uint64_t amount = 0; ///< How many points, roughly.
        /// Chooses each block's level. Null aims at a spacing of a thousandth of each scan's diagonal.
        const ILODCalculator* calculator;
    };

    enum PointSourceType : std::uint32_t {
        FROM_DISK = 0,
        FROM_MEMORY_ONLY = 1, ///< Loads nothing, and leaves out the blocks that are loaded no further than level 0.
        MEMORY_FIRST = 2,     ///< The data factory refuses this one.
    };
};

using PointDensityControlType = DataFactoryOptionTypedef::PointDensityControlType;
using PointDensityController = DataFactoryOptionTypedef::PointDensityController;
using PointSourceType = DataFactoryOptionTypedef::PointSourceType;

static_assert(sizeof(PointDensityController) == 8);

constexpr bool isSupportedSource(PointSourceType source) {
    return source == PointSourceType::FROM_DISK || source == PointSourceType::FROM_MEMORY_ONLY;
}

} // namespace Calvenor::Vistrane::Engine
