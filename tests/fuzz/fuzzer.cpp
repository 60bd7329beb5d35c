// fuzzer --target=NAME [--seeds=FOLDER] [libFuzzer's arguments]
//
// Writes the target's seeds into FOLDER and hands over to libFuzzer. With a file as argument it repeats a finding.

#include <support/file_bytes.h>
#include <tests/fuzz/mutations.h>
#include <tests/fuzz/targets.h>
#include <vistrane/platform/threads/parallel.h>

#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <span>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

const fuzz::Target* target = nullptr;

std::string_view option(std::span<char*> arguments, std::string_view prefix) {
    for (const std::string_view argument : arguments) {
        if (argument.starts_with(prefix))
            return argument.substr(prefix.size());
    }
    return {};
}

void writeSeeds(const std::filesystem::path& folder) {
    int number = 0;
    for (const std::string& seed : target->seeds())
        support::writeFile(folder / ("seed-" + std::to_string(++number)), seed);
}

/// Lets libFuzzer change a few bytes without moving the others.
void mutateInPlace(std::span<std::uint8_t> input, support::Random& random) {
    constexpr std::size_t windowSize = 16;
    const auto window = input.subspan(random.integer(0, static_cast<int>(input.size()) - 1));
    const std::size_t size = std::min(window.size(), windowSize);
    LLVMFuzzerMutate(window.data(), size, size);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::span arguments(*argv, *argc);
    const auto named = std::ranges::find(fuzz::targets, option(arguments, "--target="), &fuzz::Target::name);
    if (named == fuzz::targets.end()) {
        std::cerr << "--target= must name one of:\n";
        for (const fuzz::Target* each : fuzz::targets)
            std::cerr << "  " << each->name << '\n';
        std::exit(EXIT_FAILURE);
    }
    target = *named;

    // The same input must take the same way, or a finding cannot be repeated. The limit is never lifted: at exit
    // the thread library would start its workers for the demand that it kept, and the leak check at exit would
    // find them halfway through their start.
    [[maybe_unused]] static const auto* const oneThread = new Calvenor::Vistrane::Foundation::ParallelismLimit(1);
    if (const std::string_view folder = option(arguments, "--seeds="); !folder.empty())
        writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        target->run({reinterpret_cast<const char*>(data), size});
    } catch (const std::exception& finding) {
        // Through the sanitizers' report, which reaches the log when the target's standard error is closed.
        __sanitizer_report_error_summary(finding.what());
        std::abort();
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    support::Random random(seed);
    if (size == 0 || random.integer(0, 5) == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    if (target->format == fuzz::Format::Binary && random.integer(0, 1) == 0) {
        mutateInPlace({data, size}, random);
        return size;
    }
    std::string input(reinterpret_cast<const char*>(data), size);
    switch (target->format) {
    case fuzz::Format::Binary:
        fuzz::overwriteNumber(input, random);
        break;
    case fuzz::Format::Xml:
        fuzz::mutateXml(input, random);
        break;
    case fuzz::Format::Steps:
        fuzz::mutateSteps(input, random, maxSize);
        break;
    }
    return input.copy(reinterpret_cast<char*>(data), maxSize);
}
