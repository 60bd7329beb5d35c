#pragma once

// What several targets do with an engine once their input is in it.

#include <tests/edit/edit_scene.h>

#include <cstdint>

namespace fuzz {

using namespace edit_test;

/// Every attribute that a query can ask for.
RequireType allAttributes();

/// Streams what a fixed camera sees of the space about (4, 4, 1), and picks from it.
void streamAndPick(Scene& scene);

/// Fetches the visible points of a scan in small batches, and returns how many there were.
std::uint64_t traverse(VoxelTreeRunTime& scan);

/// Gives the points left of x = 3 to `region`, in the trees and in the points.
void commitLeftPart(Scene& scene, int region);

} // namespace fuzz
