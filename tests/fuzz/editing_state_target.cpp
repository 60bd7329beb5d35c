#include <support/saved_state.h>
#include <tests/fuzz/scene_work.h>
#include <tests/fuzz/targets.h>
#include <vistrane/state/editing_elements.h>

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

std::string save(Scene& scene) {
    CvqpPointCloudSegmentList element;
    scene.editing().onSave(&element);
    return support::toXml(element);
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
    return save(scene);
}

std::vector<std::string> seeds() {
    std::vector<std::string> all;
    for (const Kind kind : savedKinds)
        all.push_back(seedWith(kind));
    return all;
}

bool run(std::string_view input) {
    auto record = support::readEditingState(input);
    if (!record)
        return false;
    Scene scene;
    addScans(scene);
    scene.useLayerCaches();
    scene.loadLevel(1);

    scene.editing().onLoad(&*record, false, false);
    scene.editing().updateSelectionVolumes(scene.worldToGlobal());
    scene.clips().applyClipNodeListEffect(scene.project());
    scene.apply();
    scene.loadEverything();
    scene.cull();
    traverse(scene.scan(1));
    scene.editing().writeSelectionAnalyticsInfo();
    require(support::readEditingState(save(scene)).has_value(), "saved state can be read");

    commitLeftPart(scene, 1);
    scene.undo(*scene.leftOf(3), 1);
    return true;
}

} // namespace

const Target editingState{"editing_state", Format::Xml, seeds, run};

} // namespace fuzz
