/*
 * Turns the packed form of an input into views of its steps and back, and builds such inputs piece
 * by piece. Splitting checks every length against what is left before it cuts a view, so a cut-off
 * step refuses the whole input. StepWriter keeps each step as a string that already starts with
 * its kind and length, which is why joining is plain concatenation behind the count byte.
 */
#include <tests/fuzz/steps.h>

#include <cstring>
#include <stdexcept>

namespace fuzz {

namespace {

constexpr std::size_t headerSize = 2, maxOperands = 0xff;

} // namespace

std::optional<std::vector<StepView>> splitSteps(std::string_view input) {
    if (input.empty() || static_cast<unsigned char>(input[0]) > maxStepCount)
        return std::nullopt;
    std::vector<StepView> steps(static_cast<unsigned char>(input[0]));
    input.remove_prefix(1);
    for (StepView& step : steps) {
        // The first test guards the read of input[1] in the second. With 5 bytes left and a length
        // byte of 4, 2 + 4 exceeds 5 and nothing is returned.
        if (input.size() < headerSize || input.size() < headerSize + static_cast<unsigned char>(input[1]))
            return std::nullopt;
        const std::size_t length = static_cast<unsigned char>(input[1]);
        step = {static_cast<std::uint8_t>(input[0]), input.substr(headerSize, length),
                input.substr(0, headerSize + length)};
        input.remove_prefix(headerSize + length);
    }
    return steps;
}

std::string joinSteps(const std::vector<std::string>& steps) {
    // The count has a single byte, so callers keep to maxStepCount; step() sees to that for the
    // writer.
    std::string input(1, static_cast<char>(steps.size()));
    for (const std::string& step : steps)
        input += step;
    return input;
}

StepWriter& StepWriter::step(std::uint8_t kind) {
    if (m_steps.size() == maxStepCount)
        throw std::length_error("an input holds at most maxStepCount steps");
    m_steps.push_back({static_cast<char>(kind), '\0'});
    return *this;
}

StepWriter& StepWriter::byte(std::uint8_t value) {
    current() += static_cast<char>(value);
    return *this;
}

StepWriter& StepWriter::word(std::uint16_t value) {
    return byte(value & 0xff).byte(value >> 8);
}

StepWriter& StepWriter::raw(double value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (const char each : bytes)
        byte(static_cast<std::uint8_t>(each));
    return *this;
}

std::string StepWriter::finish() {
    return joinSteps(m_steps);
}

std::string& StepWriter::current() {
    if (m_steps.empty())
        throw std::logic_error("operands come after the kind of their step");
    std::string& step = m_steps.back();
    if (step.size() == headerSize + maxOperands)
        throw std::length_error("a step holds at most 255 bytes of operands");
    // Already counts the byte that the caller is about to append: a step of size 2 gets length 1.
    step[1] = static_cast<char>(step.size() - headerSize + 1);
    return step;
}

} // namespace fuzz
