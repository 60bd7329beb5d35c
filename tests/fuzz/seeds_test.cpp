#include <support/saved_state.h>
#include <tests/edit/edit_scene.h>
#include <tests/fuzz/targets.h>
#include <vistrane/state/editing_elements.h>

#include <gtest/gtest.h>

#include <string>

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

/// Bytes from hex digits.
std::string fromHex(std::string_view digits) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < digits.size(); at += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(digits.substr(at, 2)), nullptr, 16)));
    return bytes;
}

// The host-call target counts the nodes of the state after each step. Counted through deletion's writable tree, the
// count took its own copy of the parts that deletion shares with the regions, and so found growth that it had made
// itself: after a region merged into deletion, or a tree taken into deletion that refers to a region's parts.
TEST(HostCallsTarget, CountsTheStateWithoutChangingIt) {
    const std::string inputs[] = {
        // A commit and strokes, then a copy of a region moved into deletion.
        fromHex("22000c0180ffffffff6964ff5e4c0000007f010012070102120302000201000300040001000000000000000000010000"
                "0000000000010003000400010000000000000001000300040000000100000000000000010003000100"),
        // Commits and strokes, trees taken into saved trees, regions merged into regions and at last into deletion.
        fromHex("22000c018000000004485048004c00000c00c84e676dc1ab4348004c00000c038000000004705048004c00000c048000"
                "000004486848004c00000c0580000000045c5048004c00000c018000000004706848004c000e10010000040000045050"
                "400468705000007f06000000010100120701030001020101120602010003010212110300000000000460684800460001"
                "04000012060002000100011207010302010200020d001206020300030003121103000000000004486048004600010400"
                "0412060000000100051207010300010200061304020104010e0500000102001206000200020100120600030001000012"
                "060002980100031206000000020102120600010001000413040100030012060201000300071304030001021304040102"
                "03140300ffff140301ffff150100150101150102"),
    };
    for (const std::string& input : inputs) {
        try {
            EXPECT_TRUE(hostCalls.run(input));
        } catch (const std::logic_error& finding) {
            ADD_FAILURE() << finding.what();
        }
    }
}

} // namespace
} // namespace fuzz
