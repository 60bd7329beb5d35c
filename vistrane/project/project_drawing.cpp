/*
 * Draws the listed blocks for one camera view within the viewport's point budget. The list is
 * first turned into a plan that splits terrestrial from lidar blocks, and the counts are then
 * scaled down to the budget. Each kind gets its own pass with its own program, which sets uniforms
 * per frame, then per scan, then per block. Blocks are read under their buffer lock, and a block
 * whose lock is taken is left out of the frame.
 */
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/project/point_uniforms.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/scene/camera_view.h>
#include <vistrane/scene/viewport.h>
#include <vistrane/voxel/point_arrays.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <mutex>

namespace Calvenor::Vistrane::Engine {
namespace {

using DrawStats = PointCloudProject::DrawStats;

// The point count starts as what the view wants and is thinned by scaleTo. The level is passed on
// to the block's uniforms and does not change with the thinning.
struct DrawItem {
    const VoxelContainer* block;
    std::uint64_t pointCount;
    int level;
};

/// The listed blocks, sorted by the program that draws them.
struct DrawPlan {
    /// Thins every block alike.
    void scaleTo(std::uint64_t budget) {
        // Rounds up, while lidar rounds down. If 3 terrestrial and 7 lidar points are wanted and
        // the budget is 5, the counts become (15 + 9) / 10 = 2 and 35 / 10 = 3. A small
        // terrestrial block thus keeps at least one point under any budget above zero, whereas a
        // small lidar block may drop to none. Rounding up can take the sum slightly over the
        // budget.
        for (DrawItem& item : terrestrial)
            item.pointCount = (item.pointCount * budget + wantedPoints - 1) / wantedPoints;
        for (DrawItem& item : lidar)
            item.pointCount = item.pointCount * budget / wantedPoints;
    }

    std::vector<DrawItem> terrestrial;
    std::vector<DrawItem> lidar;
    // The sum over both lists before thinning. scaleTo divides by it, so it must not be zero
    // there.
    std::uint64_t wantedPoints = 0;
};

DrawPlan planDrawing(const PointCloudProject& project, const std::vector<ScanContainerID>& visible, int viewIndex) {
    DrawPlan plan;
    for (const ScanContainerID& entry : visible) {
        const VoxelContainer* block = project.findContainer(entry);
        if (!block)
            continue;
        const LodRecord record = entry.recordOrEmpty(viewIndex);
        const int level = std::min<int>(record.m_lod, block->getLevelCount());
        (block->isLidarData() ? plan.lidar : plan.terrestrial).push_back({block, record.m_wantedPoints, level});
        plan.wantedPoints += record.m_wantedPoints;
    }
    return plan;
}

/// Needs the program in use.
template <LoadedPoint Point>
void drawItems(const std::vector<DrawItem>& items, PointShaderOGL& program, const PointUniforms& uniforms,
               DrawStats& stats) {
    const PointArrays<Point> arrays(program);
    // Null at first, so the first block drawn always sets its scan's uniforms. After that they are
    // set only when the scan changes, which is cheapest when blocks of one scan stand together.
    const VoxelTreeRunTime* scan = nullptr;
    for (const auto& [block, requested, level] : items) {
        // Never waits, so a thread busy with the block cannot stall the frame. A skipped block is
        // missing from the statistics too. The lock is held until the draw call is done, because
        // the spans point into the block's buffer.
        const std::unique_lock lock(block->getBufferMutex(), std::try_to_lock);
        if (!lock)
            continue;
        // Only the published points are whole: they have every editing pass behind them.
        const std::span<const Point> buffer = block->template points<Point>();
        const std::span<const Point> loaded =
            buffer.first(std::min<std::size_t>(block->getLoadedPointCount(), buffer.size()));
        const std::size_t count = std::min<std::size_t>(requested, loaded.size());
        stats.m_pointsRequested += requested;
        stats.m_pointsDrawn += count;
        // Complete means that everything left after thinning was loaded, so a block thinned to
        // zero counts as complete.
        ++(count == requested ? stats.m_completeContainers : stats.m_incompleteContainers);
        if (count == 0)
            continue;

        if (block->getTree() != scan) {
            scan = block->getTree();
            PointUniforms::setForScan(program, *scan);
        }
        uniforms.setForBlock(program, *block, level);
        arrays.draw(loaded.first(count));
    }
}

/// False when the renderer lacks the program.
template <LoadedPoint Point>
bool drawPass(const std::vector<DrawItem>& items, const alHardwareRenderer& renderer, const PointUniforms& uniforms,
              float pointSize, DrawStats& stats) {
    constexpr bool isLidar = std::same_as<Point, VoxelLidarPoint>;
    using Program = std::conditional_t<isLidar, alLidarVoxelShader20BytesOGL, PointShaderOGL>;
    // Comes before the program is looked up, so a missing program fails the frame only if there
    // are blocks that need it.
    if (items.empty())
        return true;
    auto* program =
        dynamic_cast<Program*>(renderer.getShader(isLidar ? ShaderName::lidarPoints : ShaderName::terrestrialPoints));
    if (!program || !program->beginUse())
        return false;

    uniforms.setForFrame(*program, pointSize);
    if constexpr (isLidar)
        uniforms.setClassColors(*program);
    drawItems<Point>(items, *program, uniforms, stats);
    program->endUse();
    return true;
}

} // namespace

bool PointCloudProject::drawPoints(const alCameraView& view, const std::vector<ScanContainerID>& visible,
                                   DrawStats* stats) {
    DrawPlan plan = planDrawing(*this, visible, getViewIndex(view));
    DrawStats drawn;
    // With nothing wanted the call succeeds without a viewport or renderer, and reports zeros.
    if (plan.wantedPoints > 0) {
        alViewport* viewport = m_world->getActiveViewport();
        const alHardwareRenderer* renderer = m_world->getHardwareRenderer();
        if (!viewport || !renderer || !m_world->getActiveLimitBox())
            return false;
        viewport->setShowLayerColors(true);
        plan.scaleTo(getExpectedDrawCount(plan.wantedPoints));

        const PointUniforms uniforms(*m_world, view);
        const float pointSize = viewport->getPointSize();
        const float gapFiller = m_useReduction ? 1.0f : 0.0f;
        // If the lidar pass fails, the terrestrial points have already been drawn. On any failure
        // the caller's statistics stay untouched.
        if (!drawPass<VoxelTerrestialPoint>(plan.terrestrial, *renderer, uniforms, pointSize + gapFiller, drawn) ||
            !drawPass<VoxelLidarPoint>(plan.lidar, *renderer, uniforms, pointSize, drawn))
            return false;
    }
    if (stats)
        *stats = drawn;
    return true;
}

std::uint64_t PointCloudProject::getExpectedDrawCount(std::uint64_t count) const {
    const alViewport* viewport = m_world->getActiveViewport();
    if (!viewport)
        return 0;
    const int budget = m_useReduction ? viewport->getMaxDisplayPoints() : viewport->getMaxDisplayPointsStatic();
    // A negative budget counts as zero; converted to unsigned as it is, it would become a huge
    // number and lift the limit. The result never exceeds the count asked for, so scaling only
    // ever thins.
    return std::min<std::uint64_t>(count, std::max(budget, 0));
}

} // namespace Calvenor::Vistrane::Engine
