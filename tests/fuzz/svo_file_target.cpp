/*
 * Fuzzes the reading of SVO files. An input is unpacked into a scratch file, whose record is read
 * by one tree and whose content is loaded by a second, on which the operation picked by the first
 * byte then runs. The seeds are small built files packed the same way, once for each operation.
 */
#include <support/file_bytes.h>
#include <support/scratch_folder.h>
#include <support/svo_builder.h>
#include <tests/fuzz/packed_runs.h>
#include <tests/fuzz/targets.h>
#include <vistrane/state/scan_record.h>
#include <vistrane/voxel/preview/svo_tree.h>

namespace fuzz {
namespace {

using namespace Calvenor::Vistrane::Engine;

void queryByDepth(alSvoTree& tree) {
    constexpr int wanted = 5;
    tree.getPointsOfDepth(tree.getLeafDepth());
    require(std::ssize(tree.getSpecifiledNumOfPoints(wanted)) <= wanted, "no more nodes come than were asked for");
}

void queryByPlace(alSvoTree& tree) {
    tree.getRandomPoint();
    tree.getNeigbours({0, 8, 10}, 6, false);
    tree.insertNormalIntoTree({0, 0, 1}, {0, 8, 10});
}

void refineRenderLeaves(alSvoTree& tree) {
    tree.preLoadNodes(9.0f, 1);
    // The count is asked for on every pass, so the loop follows any change that loading a leaf
    // makes to it.
    for (int leaf = 0; leaf < tree.getNumRenderLeafNodes(); ++leaf) {
        int levelsLoaded = 0;
        tree.loadNodesFromMedium(leaf, alSVORenderLeafNode::maxLevels, levelsLoaded, false);
    }
}

void calculateNormals(alSvoTree& tree) {
    tree.calculateNormalsVoxelBased(3);
}

/// Each loads the slices anew, at nearly a megabyte apiece. So an input's first byte picks one, and the file follows.
constexpr std::array operations{queryByDepth, queryByPlace, refineRenderLeaves, calculateNormals};

std::vector<std::string> seeds() {
    const support::SvoOptions variants[] = {
        {.holes = true, .texts = {"Name", "Description"}, .previewImage = "image", .extension = "more"},
        {.compact = true, .slotsPerSlice = 12, .holes = true},
        {.compressed = true},
        {.compact = true, .compressed = true},
    };
    const support::ScratchFolder folder;
    std::vector<std::string> inputs;
    for (const support::SvoOptions& options : variants) {
        support::buildSvo(folder / "seed.svo", support::randomSvoLeaves(6, 3), options);
        const std::string packed = packRuns(support::readFile(folder / "seed.svo"));
        // Four variants times four operations make 16 seeds. The operation goes in front as a raw
        // byte from 0 to 3, not as a digit.
        for (std::size_t operation = 0; operation < operations.size(); ++operation)
            inputs.push_back(static_cast<char>(operation) + packed);
    }
    return inputs;
}

bool run(std::string_view input) {
    if (input.empty())
        return false;
    // Declared before the trees, so the folder is destroyed after them.
    const support::ScratchFolder folder;
    const std::filesystem::path path = folder / "input.svo";
    writeUnpacked(path, input.substr(1));

    VoxelTreeNode record;
    alSvoTree().getVoxelTreeInformation(path.wstring(), record);
    alSvoTree tree;
    if (!tree.loadFromMedium(path.wstring()))
        return false;
    tree.updateAll();
    // The remainder makes every byte a valid choice: 6 % 4 picks refineRenderLeaves. Without the
    // unsigned cast a byte above 127 could turn into a huge index.
    operations[static_cast<unsigned char>(input.front()) % operations.size()](tree);
    return true;
}

} // namespace

// Visible to other files although const, because targets.h declares it extern first.
const Target svoFile{"svo_file", Format::Binary, seeds, run};

} // namespace fuzz
