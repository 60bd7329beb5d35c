#pragma once

// What several targets do with an engine once their input is in it.

#include <tests/edit/edit_scene.h>

#include <cstdint>
#include <string>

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

/// The editing state as the host writes it out, with the count of tools and clip nodes that the save left out.
std::string saveEditing(Scene& scene, std::size_t* leftOut = nullptr);

/// A saved state without what neither its record nor a save keeps. A tool's copy of a clip stack without clip nodes
/// clips nothing, and its record holds none. A removed region is saved as a placeholder with a new id each time.
std::string asRecorded(const std::string& saved);

/// Requires that a state saved again after reading `saved` back records the same: a finding names the line where
/// the two part.
void requireSameRecord(const std::string& saved, const std::string& again);

} // namespace fuzz
