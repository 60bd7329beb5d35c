#include <tests/fuzz/targets.h>

#include <gtest/gtest.h>

namespace fuzz {
namespace {

class FuzzTarget : public testing::TestWithParam<const Target*> {};

// A seed that is refused at the door would leave everything behind it unfuzzed.
TEST_P(FuzzTarget, AcceptsItsSeedsAndRefusesOneCutShort) {
    const Target& target = *GetParam();
    const std::vector<std::string> seeds = target.seeds();
    ASSERT_FALSE(seeds.empty());
    for (std::size_t index = 0; index < seeds.size(); ++index)
        EXPECT_TRUE(target.run(seeds[index])) << "seed " << index;
    EXPECT_FALSE(target.run(seeds[0].substr(0, seeds[0].size() / 2)));
}

INSTANTIATE_TEST_SUITE_P(Each, FuzzTarget, testing::ValuesIn(targets),
                         [](const auto& instance) { return std::string(instance.param->name); });

} // namespace
} // namespace fuzz
