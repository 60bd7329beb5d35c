#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string_view>

/// Every figure is a ratio between the engine and a plain baseline measured in the same run, so it means the same on
/// any machine:
///
///     VISTRANE_BENCHMARK(Culling) {
///         const auto [engine, baseline] = bench::timeBoth([&] { cull(); }, [&] { projectCorners(); });
///         bench::expectCostAtMost("cull 100,000 blocks / project their corners", engine, baseline, 3.0);
///     }
namespace bench {

using Action = std::function<void()>;

/// The seconds that one call takes.
double timeOnce(const Action& action);
/// The shortest of several calls, each after an untimed `prepare`.
double timeBest(const Action& action, int runs = 5, const Action& prepare = {});

struct Seconds {
    double engine;
    double baseline;
};

/// The shortest of several calls of each, taken in turns so that other load on the machine hits both alike.
Seconds timeBoth(const Action& engine, const Action& baseline, int runs = 5);

/// The memory that the process holds resident now, in MiB, after giving freed pages back.
double residentMemory();
/// The most memory that the process holds resident while `action` runs, in MiB.
double peakMemoryDuring(const Action& action);
/// How far that lies above what the process needs before, in MiB.
double memoryRiseDuring(const Action& action);

/// Reports engine / baseline, which should not exceed `target`.
void expectCostAtMost(std::string_view what, double engine, double baseline, double target,
                      std::string_view unit = "s");
/// Reports baseline / engine, both in seconds, which should reach `target`.
void expectSpeedAtLeast(std::string_view what, double engine, double baseline, double target);
/// Ends the run unless the condition holds: the speed of a wrong result is worth nothing.
void require(bool condition, std::string_view what);

bool add(const char* name, void (*body)());

} // namespace bench

#define VISTRANE_BENCHMARK(name)                                                                                       \
    static void benchmark##name();                                                                                     \
    [[maybe_unused]] static const bool added##name = bench::add(#name, benchmark##name);                               \
    static void benchmark##name()
