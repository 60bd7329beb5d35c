#include <support/saved_state.h>
#include <tests/fuzz/scene_work.h>
#include <tests/fuzz/targets.h>
#include <vistrane/state/editing_elements.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace fuzz {
namespace {

void addScans(Scene& scene) {
    static const support::ScratchFolder folder;
    static const auto points = support::randomPoints(30, VqBox({0, 0, 0}, {8, 8, 2}));
    static const support::BuiltScan built[] = {
        support::buildScan(folder / "room.scan", points, {.id = "room"}),
        support::buildScan(folder / "field.scan", points,
                           {.lidar = true, .blockSize = 8.192, .rotation = {0, 0, 20}, .id = "field"}),
    };
    for (const support::BuiltScan& scan : built)
        scene.addScan(scan.path);
}

/// A kind of tool in a region, in the deletion region and, where it can be one, as a clip volume.
std::string seedWith(Kind kind) {
    Scene scene;
    addScans(scene);
    scene.addRegions(1);
    scene.editing().getPointClassificationManager()->addClassifications({2, 6});
    scene.commit(*scene.tool(kind, {4, 4, 1}, 3), 1);
    if (kind != Kind::Multi)
        scene.clips().addClipNode(scene.clipNode({scene.tool(kind, {3, 3, 1}, 3).get()}, true));
    scene.commit(*scene.tool(Kind::Sphere, {5, 4, 1}, 1), DELETION_LAYER);
    return saveEditing(scene);
}

/// Groups inside groups, `depth` of them: each holds a sphere and the next, and the innermost a slab.
Tool nestedGroup(Scene& scene, int depth) {
    Tool group = scene.tool(Kind::Plane, {4, 4, 1}, 2);
    for (int level = 0; level < depth; ++level) {
        const Tool beside = scene.tool(Kind::Sphere, {3, 4, 1}, 1);
        beside->setSelectionType(level % 2);
        group = std::make_unique<MultiPointSelect>(&scene, 0, std::vector{group.get(), beside.get()});
    }
    return group;
}

/// Every kind of tool in one region, beside a locked and a hidden one, under names that take escaping.
std::string seedWithEveryKind() {
    Scene scene;
    addScans(scene);
    scene.addRegions(3);
    scene.region(1).setLayerName(L"A & \"B\" <c>\tü");
    scene.region(2).setLayerLocked(true);
    scene.region(3).setLayerVisible(false);
    scene.commit(*scene.tool(Kind::Sphere, {2, 2, 1}, 2), 2);
    scene.commit(*scene.tool(Kind::Rectangle, {6, 6, 1}, 2), 3);
    for (const Kind kind : savedKinds)
        scene.commit(*scene.tool(kind, {4, 4, 1}, 2), 1);
    scene.commit(*nestedGroup(scene, 2), 1);
    std::vector<Tool> clipping;
    for (const Kind kind : {Kind::Rectangle, Kind::Lasso, Kind::Plane, Kind::MultiPlane})
        clipping.push_back(scene.tool(kind, {4, 3, 1}, 3));
    std::vector<const alPointSelect*> tools;
    std::ranges::transform(clipping, std::back_inserter(tools), &Tool::get);
    scene.clips().addClipNode(scene.clipNode(tools, false));
    scene.commit(*scene.tool(Kind::Octree, {5, 4, 1}, 1), DELETION_LAYER);
    return saveEditing(scene);
}

/// A locked region whose tree goes on by turns to the left and to the right, so deep that it is saved in several
/// continuations, with tools of every kind and every operation on the way, beside a region to commit to.
std::string seedDeepInContinuations() {
    constexpr int depth = 72, stretch = 10;
    Scene scene;
    addScans(scene);
    scene.addRegions(2);
    scene.region(2).setLayerLocked(true);
    scene.commit(*scene.tool(Kind::Lasso, {5, 5, 1}, 2), 1);
    scene.commit(*scene.tool(Kind::Rectangle, {2, 6, 1}, 1), DELETION_LAYER);
    OperationTree tree;
    for (int level = 0; level < depth; ++level) {
        const VqVector3d center(1 + level % 6, 2 + level % 5, 1);
        const Tool tool = level % 30 == 29
                              ? nestedGroup(scene, 2)
                              : scene.tool(savedKinds[level % std::size(savedKinds)], center, 0.5 + level % 3);
        const auto operation = static_cast<Flag>(level % 3);
        if (level / stretch % 2) {
            tree.addNode(*tool, operation);
        } else {
            OperationTree joined;
            joined.setRootNode(*tool);
            joined.mergeTree(tree, operation);
            tree = joined;
        }
    }
    scene.region(2).mergeSelectionNode(tree, Flag::Union);
    return saveEditing(scene);
}

/// A group of groups as deep as a saved state can hold it after one more commit, beside two spheres: a change that
/// puts it a level deeper must still save a state that reads back. Each group saves two levels below the one that holds
/// it, and lies in the tool of a leaf as a whole.
std::string seedWithDeepGroups() {
    constexpr int deepestGroup = 42;
    Scene scene;
    addScans(scene);
    scene.addRegions(1);
    scene.commit(*nestedGroup(scene, deepestGroup), 1);
    scene.commit(*scene.tool(Kind::Sphere, {2, 2, 1}, 1), 1);
    scene.commit(*scene.tool(Kind::Sphere, {6, 2, 1}, 1), 1);
    return saveEditing(scene);
}

std::vector<std::string> seeds() {
    std::vector<std::string> all;
    for (const Kind kind : savedKinds)
        all.push_back(seedWith(kind));
    all.push_back(seedWithEveryKind());
    all.push_back(seedDeepInContinuations());
    all.push_back(seedWithDeepGroups());
    return all;
}

bool isXmlCharacter(wchar_t character) {
    return character == L'\t' || character == L'\n' || character == L'\r' ||
           (character >= 0x20 && character <= 0xd7ff) || (character >= 0xe000 && character <= 0xfffd) ||
           (character >= 0x10000 && character <= 0x10ffff);
}

/// Whether `saved` is `held`, or `held` without the characters that XML 1.0 cannot hold, which a save may leave out.
bool comesBackAs(const std::wstring& saved, const std::wstring& held) {
    std::wstring holdable;
    std::ranges::copy_if(held, std::back_inserter(holdable), isXmlCharacter);
    return saved == held || saved == holdable;
}

/// Escaping must not change a text: the names and ids of the regions read back as the engine holds them.
void requireSameTexts(Scene& scene, const PointCloudSegmentsNode& record) {
    const std::vector<LayerNode>& layers = record.regionManager.layers;
    require(std::ssize(layers) == scene.regions().getNumUserRegions(), "every region is saved");
    for (int position = PointRegionManager::getUnassignedLayerIndex(); position < std::ssize(layers); ++position) {
        const alLayer& region = *scene.regions().getLayerAt(position);
        const LayerNode* saved = position < 0 ? record.regionManager.defaultLayer.get() : &layers[position];
        if (saved && !region.isLayerRemoved())
            require(comesBackAs(saved->name, region.getLayerName()) && comesBackAs(saved->id, region.getLayerId()),
                    "a region's name and id read back as they were");
    }
}

/// What the engine saves, it reads back as the same state: the texts it holds come back, and once loaded into a
/// fresh scene, the state saves the same record. A save that says it left out a tool that would not read back, which
/// a file can hold, is read back all the same, and the state it gives must then come back whole.
void requireComesBack(Scene& loaded, bool mayLeaveOut = true) {
    std::size_t leftOut = 0;
    const std::string saved = saveEditing(loaded, &leftOut);
    require(mayLeaveOut || leftOut == 0, "a state read back from a save holds nothing that its save leaves out");
    auto record = support::readEditingState(saved);
    require(record.has_value(), "the saved editing state can be read");
    requireSameTexts(loaded, *record);
    Scene scene;
    addScans(scene);
    scene.editing().onLoad(&*record, false, false);
    if (leftOut == 0)
        requireSameRecord(saved, saveEditing(scene));
    else
        requireComesBack(scene, false);
}

/// The input without the characters below the blank that XML 1.0 cannot hold. A save leaves them out, so texts that
/// differ only by them, such as two scans of one clip node, become one when read back; what the engine writes never
/// holds them.
std::string withoutUnholdableBytes(std::string_view input) {
    std::string holdable;
    std::ranges::copy_if(input, std::back_inserter(holdable), [](char byte) {
        return static_cast<unsigned char>(byte) >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r';
    });
    return holdable;
}

bool run(std::string_view given) {
    const std::string input = withoutUnholdableBytes(given);
    auto record = support::readEditingState(input);
    if (!record)
        return false;
    Scene scene;
    addScans(scene);
    scene.useLayerCaches();
    scene.loadLevel(1);

    scene.editing().onLoad(&*record, false, false);
    requireComesBack(scene);
    scene.editing().updateSelectionVolumes(scene.worldToGlobal());
    scene.clips().applyClipNodeListEffect(scene.project());
    scene.apply();
    scene.loadEverything();
    scene.cull();
    traverse(scene.scan(1));
    scene.editing().writeSelectionAnalyticsInfo();

    commitLeftPart(scene, 1);
    requireComesBack(scene);
    scene.undo(*scene.leftOf(3), 1);
    return true;
}

} // namespace

const Target editingState{"editing_state", Format::Xml, seeds, run};

} // namespace fuzz
