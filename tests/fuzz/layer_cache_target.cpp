/*
 * Feeds fuzzer input to the voxel layer cache loader of a small scan, then edits regions, saves
 * the cache and loads it again. `fileOf` turns the input into a cache file, and `seeds` supplies
 * two real caches and one in the plain form. Both `seeds` and `run` start from `prepare`, so the
 * seeds match the blocks that `run` loads them into. A rejected input is no failure: `run` carries
 * on and returns false.
 */
#include <support/file_bytes.h>
#include <tests/fuzz/scene_work.h>
#include <tests/fuzz/targets.h>
#include <vistrane/voxel/bytes/compression.h>

#include <algorithm>
#include <utility>

namespace fuzz {
namespace {

// Hardly a mutation survives the checksum of a zlib stream. So an input is either the file itself, or starts with
// `plainMagic` and has its masks and layers as they are, to be deflated here.
constexpr std::string_view fileMagic = "CVVLC100", plainMagic = "PLAINLLT";
// `run` uses region ids up to 3, so this must not drop below 3.
constexpr int regionCount = 3;

// Copied byte for byte in both directions, so the order and width of the fields are the format: 32
// bytes without padding.
struct EntryHeader {
    std::uint64_t pointCount, maskSize, maskWords, layersSize;
};

// The sizes come from the strings, but `maskWords` is passed through unchecked, so an input can
// make it disagree with the mask.
std::string entry(std::uint64_t pointCount, std::uint64_t maskWords, const std::string& mask,
                  const std::string& layers) {
    const EntryHeader header{pointCount, mask.size(), maskWords, layers.size()};
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + mask + layers;
}

/// Takes up to `size` bytes off the front of `bytes`.
std::string takeDeflated(std::string_view& bytes, std::uint64_t size) {
    // `substr` clamps, so a size beyond the end takes what is left: size 100 with 10 bytes left
    // gives 10.
    const std::string_view piece = bytes.substr(0, size);
    bytes.remove_prefix(piece.size());
    std::uint64_t length = 0;
    compressBuffer(piece.data(), piece.size(), nullptr, &length);
    std::string stream(length, '\0');
    compressBuffer(piece.data(), piece.size(), stream.data(), &length);
    // The second call may lower `length` to the bytes really written, so the spare tail is cut.
    return stream.substr(0, length);
}

std::string fileOf(std::string_view input) {
    if (!input.starts_with(plainMagic))
        return std::string(input);
    std::string file(fileMagic);
    // A tail shorter than one header is dropped.
    for (input.remove_prefix(plainMagic.size()); input.size() >= sizeof(EntryHeader);) {
        const auto header = support::valueAt<EntryHeader>(input, 0);
        input.remove_prefix(sizeof header);
        // Taken in its own statement, because argument order is unspecified and the mask must
        // leave `input` before the layers.
        const std::string mask = takeDeflated(input, header.maskSize);
        file += entry(header.pointCount, header.maskWords, mask, takeDeflated(input, header.layersSize));
    }
    return file;
}

VoxelTreeRunTime& prepare(Scene& scene) {
    // Built once and shared by all runs; `folder` comes first so that it outlives `built`.
    static const support::ScratchFolder folder;
    static const support::BuiltScan built =
        support::buildScan(folder / "site.scan", support::randomPoints(70, VqBox({0, 0, 0}, {8, 4, 2})));
    scene.addRegions(regionCount);
    return scene.addScan(folder / "site.scan");
}

std::vector<std::string> seeds() {
    Scene scene;
    VoxelTreeRunTime& scan = prepare(scene);
    const std::filesystem::path path = scene.folder() / "seed.llt";
    const auto saved = [&] {
        unsigned checksum = 0;
        require(scan.saveVoxelLayerCache(path.wstring(), checksum), "a cache can be saved");
        return support::readFile(path);
    };
    scene.useLayerCaches();
    const std::string untouched = saved();
    scene.loadEverything();
    commitLeftPart(scene, 1);

    std::string plain(plainMagic);
    for (const VoxelContainer* block : scan.getVoxelContainerList()) {
        // One mask bit per point, rounded up to 32-bit words: 33 points need 2 words, or 8 bytes.
        const std::uint64_t count = block->getPointCount(), words = (count + 31) / 32;
        plain += entry(count, words, std::string(words * 4, '\x7f'), std::string(count, 2));
    }
    return {untouched, saved(), plain};
}

bool run(std::string_view input) {
    Scene scene;
    VoxelTreeRunTime& scan = prepare(scene);
    const std::filesystem::path path = scene.folder() / "input.llt";
    support::writeFile(path, fileOf(input));
    scan.loadVoxelLayerCache(path.wstring(), VqUUID());

    // Points take their cached layers only where neither scan nor block has one region for all.
    scene.commit(*scene.box(VqBox({1, -1, -1}, {7, 3, 3})), 2);
    scene.apply({.applyLayers = true});
    scene.loadLevel(1);
    scene.loadEverything();
    // Checked before the edits below, so the result reflects the loaded input.
    const bool accepted = std::ranges::all_of(scan.getVoxelContainerList(), [](VoxelContainer* block) {
        return std::cmp_equal(block->getLayerCache().getPointCount(), block->getPointCount());
    });

    scene.temp().addSelectionNode(*scene.leftOf(6), Flag::Union);
    scene.apply({.includeDeleted = true, .applyTempSelection = true, .applyLayers = true});
    scene.editing().computeTempSelectionStatistic(scene.project());
    scene.editing().changeTempFlagToRegionId(scene.project(), 1);
    scene.editing().changeRegionId_Project(scene.project(), 2, 3);
    scan.invalidateCachedLayer(3);
    traverse(scan);

    unsigned checksum = 0;
    require(scan.saveVoxelLayerCache(path.wstring(), checksum), "a cache can be saved whatever it was loaded from");
    require(scan.loadVoxelLayerCache(path.wstring(), VqUUID()) == checksum, "a saved cache is read to its end");
    return accepted;
}

} // namespace

const Target layerCache{"layer_cache", Format::Binary, seeds, run};

} // namespace fuzz
