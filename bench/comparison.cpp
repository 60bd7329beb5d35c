/*
 * Measures time and resident memory, weighs an engine figure against a baseline and runs the
 * benchmarks that register themselves here. Registration happens during static initialisation,
 * before main; the benchmark bodies then call the measuring functions and pass their figures to
 * the expect functions, which go through report and its two counters. A missed target only shows
 * in the printed line and the final tally, while a failed require aborts the run.
 */
#include <bench/comparison.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <malloc.h>

namespace bench {
namespace {

int targetsSet = 0;
int targetsMet = 0;

void report(std::string_view what, double engine, double baseline, std::string_view unit, double ratio,
            const char* relation, double target, bool met) {
    ++targetsSet;
    targetsMet += met ? 1 : 0;
    const std::string unitText(unit);
    std::printf("  %s\n      engine %.4g %s, baseline %.4g %s: ratio %.2f, target %s %.2f  %s\n",
                std::string(what).c_str(), engine, unitText.c_str(), baseline, unitText.c_str(), ratio, relation,
                target, met ? "met" : "MISSED");
    // A later failed require aborts, which need not flush stdio buffers, so the line is pushed out
    // now.
    std::fflush(stdout);
}

/// A line of the process's status, in MiB.
double memoryStatus(std::string_view name) {
    std::ifstream status("/proc/self/status");
    double kibibytes = 0;
    // Words are split at white space, so a name needs its colon, as in "VmRSS:". The number after
    // it counts units of 1024 bytes; a name that is not found gives 0.
    for (std::string word; status >> word;)
        if (word == name)
            status >> kibibytes;
    return kibibytes / 1024;
}

/// The comparisons print themselves; the time a whole benchmark takes, set-up included, is of no interest.
class QuietReporter : public benchmark::BenchmarkReporter {
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>&) override {}
};

} // namespace

double timeOnce(const Action& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    // Keeps the compiler from putting off the action's writes to memory until after the clock is
    // read.
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double timeBest(const Action& action, int runs, const Action& prepare) {
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < runs; ++run) {
        if (prepare)
            prepare();
        best = std::min(best, timeOnce(action));
    }
    return best;
}

Seconds timeBoth(const Action& engine, const Action& baseline, int runs) {
    // Braces evaluate from left to right, so the engine goes first. This pair counts as run 0 and
    // is measured whatever `runs` says.
    Seconds best{timeOnce(engine), timeOnce(baseline)};
    for (int run = 1; run < runs; ++run) {
        best.engine = std::min(best.engine, timeOnce(engine));
        best.baseline = std::min(best.baseline, timeOnce(baseline));
    }
    return best;
}

double residentMemory() {
    ::malloc_trim(0);
    return memoryStatus("VmRSS:");
}

double peakMemoryDuring(const Action& action) {
    std::ofstream("/proc/self/clear_refs") << "5"; // Starts the peak afresh.
    action();
    return memoryStatus("VmHWM:");
}

double memoryRiseDuring(const Action& action) {
    const double before = residentMemory();
    return peakMemoryDuring(action) - before;
}

void expectCostAtMost(std::string_view what, double engine, double baseline, double target, std::string_view unit) {
    const double ratio = engine / baseline;
    // With a baseline of 0, a positive engine figure gives an infinite ratio and so misses any
    // finite target.
    report(what, engine, baseline, unit, ratio, "at most", target, ratio <= target);
}

void expectSpeedAtLeast(std::string_view what, double engine, double baseline, double target) {
    const double ratio = baseline / engine;
    report(what, engine, baseline, "s", ratio, "at least", target, ratio >= target);
}

void require(bool condition, std::string_view what) {
    if (condition)
        return;
    std::fprintf(stderr, "The benchmark is void. Expected: %s\n", std::string(what).c_str());
    std::abort();
}

bool add(const char* name, void (*body)()) {
    const auto run = [name, body](benchmark::State& state) {
        std::printf("%s\n", name);
        ::malloc_trim(0); // What earlier benchmarks freed must not count as this one's.
        while (state.KeepRunning())
            body();
    };
    // One iteration, because the bodies do their own repeating where they need it.
    benchmark::RegisterBenchmark(name, run)->Iterations(1);
    return true;
}

} // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    bench::QuietReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("%d of %d targets met\n", bench::targetsMet, bench::targetsSet);
}
