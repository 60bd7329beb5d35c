#pragma once

#include <support/host.h>
#include <support/matchers.h>
#include <support/random.h>
#include <vistrane/platform/filters/box_filter.h>
#include <vistrane/platform/text/string.h>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace support;
using namespace testing;

/// An engine state whose host has set nothing.
struct BareState : VqEngineState {
    BareState() = default;
    using VqEngineState::m_activeLimitBox;
    using VqEngineState::m_pointLoadingWorker;
};

/// A view without a camera that gives every box the same level.
struct FixedView : alView {
    explicit FixedView(int level) : level(level) {}

    int calcLOD(const VqBox&, const VqGenericTransformation&) const override {
        if (throws)
            throw std::runtime_error("no level");
        return level;
    }
    unsigned short getLODReduction() const override { return reduction; }

    int level;
    unsigned short reduction = 0;
    bool throws = false;
};

/// A host whose one view wants all of every block, until a test says otherwise.
struct HostWithFixedView : Host {
    HostWithFixedView() { project().updateView(0, fixed); }

    FixedView fixed{LodRecord::maxLevel};
};

inline const VqBox oneBlock({0, 0, 0}, {4, 4, 4});
/// Blocks 0 to 3 lie along x, each 4.096 wide.
inline const VqBox fourBlocks({0, 0, 0}, {16, 4, 4});

/// The id of a scan whose file gives it this short one.
inline std::wstring padded(std::wstring id) {
    id.resize(VqUUID::legacyLength);
    return id;
}

inline VqSharedPtr<VqSpatialFilter> boxFilter(const VqBox& box) {
    return makeShared<VqBoxSpatialFilter>(box);
}

/// A scan that is loaded but in no project yet.
inline std::unique_ptr<VoxelTreeRunTime> looseScan(Host& host, const std::string& name,
                                                   const ScanOptions& options = {}) {
    auto scan = std::make_unique<VoxelTreeRunTime>(&host);
    EXPECT_EQ(scan->loadFromMedium(buildScan(host.folder() / name, randomPoints(200, oneBlock), options).path),
              VqCode::Success);
    return scan;
}

/// Appends a user region, whose value is the number of user regions.
inline alLayer& addRegion(Host& host, bool visible, std::unique_ptr<alLayer> region = std::make_unique<alLayer>()) {
    PointRegionManager& regions = *host.editing().getPointRegionManager();
    alLayer& added = *region;
    added.setLayerIndex(regions.getNumUserRegions() + 1);
    added.setLayerVisible(visible);
    regions.addLayer(region.release());
    return added;
}

/// Lets the loaded points of a block speak for themselves, and hands each to `change`.
template <class Change>
void changePoints(VoxelContainer& block, Change change) {
    block.getTree()->setRegionFlagInvalid();
    block.setRegionFlagInvalid();
    block.visitPoints([&](auto points) {
        for (auto& point : points)
            change(point);
    });
}

/// A point as the builder was given it, and where the engine should therefore have it.
struct KnownPoint {
    int scan;
    int block;
    int index;
    VqVector3d position; ///< In the global frame.
    VqRotationMatrix rotation;
    ScanPoint source;
};

/// A terrestrial and a LiDAR scan, turned and far from the origin, under a geo reference and a global transform.
struct MovedScans : Host {
    explicit MovedScans(Graphics graphics = Graphics::Without, std::size_t pointsEach = 3000) : Host(graphics) {
        const VqVector3d geoReference(500'000, 4'000'000, 300);
        const VqTransform toGlobal(VqRotationMatrix::rotZ(0.4), {3, -2, 1});
        setFrames(geoReference, toGlobal);
        for (const bool lidar : {false, true}) {
            const VqVector3d offset = lidar ? VqVector3d(6, 1, -1) : VqVector3d(-2, 0, 0.5);
            const VqVector3d degrees = lidar ? VqVector3d(0, 0, 70) : VqVector3d(20, -10, 35);
            const auto source = randomPoints(pointsEach, VqBox({-3, -3, 0}, {5, 5, 3}), 1 + lidar);
            const VoxelTreeRunTime& scan = addScan(
                source,
                {.lidar = lidar, .blockSize = 2.048, .translation = geoReference + offset, .rotation = degrees});
            note(scan, source, toGlobal * VqTransform(VqRotationMatrix(degrees), offset));
        }
    }

    void note(const VoxelTreeRunTime& scan, const std::vector<ScanPoint>& source, const VqTransform& placement) {
        const std::vector<BuiltBlock>& blocks = layoutOf(scan).blocks;
        for (int block = 0; block < std::ssize(blocks); ++block) {
            for (int index = 0; const std::uint32_t original : blocks[block].pointIndices) {
                points.push_back({project().getAmountOfScans() - 1, block, index++,
                                  placement * source[original].position, placement.getRotation(), source[original]});
            }
        }
    }

    /// Pixels from the top left and the depth from 0 to 1; nothing outside the view volume.
    std::optional<VqVector3d> onScreen(const VqVector3d& position) {
        const VqVector4d clip = view().getProjectionMatrix().toClip(view().getModelviewMatrix() * position);
        const VqVector3d device = clip.xyz() / clip.w;
        if (clip.w <= 0 || !VqBox({}, 1.0).contains(device))
            return std::nullopt;
        return VqVector3d((1 + device.x) / 2 * viewport().getWidth(), (1 - device.y) / 2 * viewport().getHeight(),
                          (1 + device.z) / 2);
    }

    /// Runs a frame that wants every point of the blocks it sees.
    DrawStats showEveryPoint() {
        setDetail(1e-4f);
        return runFrame();
    }

    /// Puts the eye somewhere among the points, or up to `reach` outside them.
    void lookAround(Random& random, double reach) {
        const VqBox bounds = project().getBoundingBox();
        lookAt(random.pointIn(VqBox(bounds).expand(reach)), points[random.integer(0, points.size() - 1)].position);
    }

    std::vector<KnownPoint> points;
};
