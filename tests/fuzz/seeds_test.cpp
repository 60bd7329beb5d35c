#include <support/saved_state.h>
#include <tests/edit/edit_scene.h>
#include <tests/fuzz/targets.h>
#include <vistrane/state/editing_elements.h>

#include <gtest/gtest.h>

namespace fuzz {
namespace {

class FuzzTarget : public testing::TestWithParam<const Target*> {};

// A seed that is refused at the door would leave everything behind it unfuzzed. A finding names its seed, and the
// seeds after it still run.
TEST_P(FuzzTarget, AcceptsItsSeedsAndRefusesOneCutShort) {
    const Target& target = *GetParam();
    const std::vector<std::string> seeds = target.seeds();
    ASSERT_FALSE(seeds.empty());
    for (std::size_t index = 0; index < seeds.size(); ++index) {
        try {
            EXPECT_TRUE(target.run(seeds[index])) << "seed " << index;
        } catch (const std::logic_error& finding) {
            ADD_FAILURE() << "seed " << index << ": " << finding.what();
        }
    }
    EXPECT_FALSE(target.run(seeds[0].substr(0, seeds[0].size() / 2)));
}

INSTANTIATE_TEST_SUITE_P(Each, FuzzTarget, testing::ValuesIn(targets),
                         [](const auto& instance) { return std::string(instance.param->name); });

/// The name of the first region, read back from a save of what `input` loads as.
std::wstring nameAfterSaving(std::string_view input) {
    auto record = support::readEditingState(input);
    edit_test::Scene scene;
    scene.editing().onLoad(&*record, false, false);
    Calvenor::Vistrane::Engine::CvqpPointCloudSegmentList element;
    scene.editing().onSave(&element);
    const auto again = support::readEditingState(support::toXml(element));
    return again ? again->regionManager.layers.at(0).name : L"(unreadable)";
}

// The target checks what the engine saves by reading it back: a region's name that changes on the way is a finding,
// and one that comes back is none.
TEST(EditingStateTarget, FindsANameThatDoesNotComeBack) {
    const std::string seed = editingState.seeds().at(0);
    const std::string place = R"(Name="" Index="1")";
    ASSERT_NE(seed.find(place), std::string::npos);
    for (const std::string name : {"plain", "&lt;a>", "&amp;", "&amp;amp;", "a&amp;amp;b&amp;lt;"}) {
        std::string input = seed;
        input.replace(input.find(place), place.size(), "Name=\"" + name + "\" Index=\"1\"");
        const std::wstring read = support::readEditingState(input).value().regionManager.layers.at(0).name;
        bool found = false;
        try {
            editingState.run(input);
        } catch (const std::logic_error&) {
            found = true;
        }
        EXPECT_EQ(found, nameAfterSaving(input) != read) << name;
    }
}

} // namespace
} // namespace fuzz
