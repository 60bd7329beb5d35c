#pragma once

/// How often an iteration of the numeric layer may step before it gives up, unless it names a limit of its own.
inline constexpr int nmIterationLimit = 66;
