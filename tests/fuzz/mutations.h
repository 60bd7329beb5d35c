#pragma once

// Mutations that leave an input's structure whole, so that it gets past the first checks. Most of libFuzzer's own
// shift the bytes behind them, which breaks every stored offset, or leave XML that is not well formed.

#include <support/random.h>

#include <cstddef>
#include <string>

namespace fuzz {

/// Overwrites a few bytes with an extreme integer or floating-point number.
void overwriteNumber(std::string& bytes, support::Random& random);

/// Changes or drops an attribute, puts a text that escaping could change into one, drops, repeats or grafts an
/// element, or deepens an operation tree or moves one of its nodes or a group into a continuation or back. Numbers may
/// become ones that are not finite. Leaves text that is not XML alone.
void mutateXml(std::string& text, support::Random& random);

/// Repeats, drops, moves or swaps a whole step of host calls, puts one step in place of another, changes a step's kind,
/// or overwrites a byte or a number of its operands. Leaves an input that is not whole steps alone, and stays within
/// `maxSize` bytes and `maxStepCount` steps.
void mutateSteps(std::string& input, support::Random& random, std::size_t maxSize);

} // namespace fuzz
