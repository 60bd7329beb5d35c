#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

/// How a node of an operation tree combines its children: `OperationTreeNode::OperationFlag`.
enum class TreeOperation : std::int32_t {
    None = -1, ///< A leaf, or an empty tree.
    Union = 0,
    Subtraction = 1, ///< Left minus right.
    Intersection = 2,
};

/// `EngineMultiSpatialFilter::OperationFlag`. Other values are stored and saved, but a list always intersects.
enum class FilterListOperation : std::uint32_t { Intersection = 0 };

} // namespace Calvenor::Vistrane::Engine
