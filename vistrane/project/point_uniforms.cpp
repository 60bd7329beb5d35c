/*
 * Collects region colours and flags, limit box planes, colour ranges and splat scales on
 * construction, then writes them as uniforms into a point program. The setters are split by how
 * often their values change: with the frame, with the scan or with the block. The engine state is
 * held by reference, and the frame and block setters still read the viewport, the limit box and
 * the renderer from it. It must therefore outlive the object and should not change between
 * construction and the last draw of the frame.
 */
#include <vistrane/project/point_uniforms.h>

#include <vistrane/edit/selection_manager.h>
#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/scene/camera_view.h>
#include <vistrane/scene/color_ramp.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/scene/viewport.h>
#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

/// In the programs this colour type means height within the limit box. They know nothing of segments.
constexpr int colorByLimitBoxHeight = 5;

// What makes the programs read a point's own bits.
constexpr int eachPointsOwnRegion = -1;
constexpr int eachPointsOwnSelection = 2;

// From a node's width in pixels to the scale that the programs size its splat by.
constexpr double orthographicSplatFactor = 16;
constexpr double perspectiveSplatFactor = 2;

/// How two opposite sides of a view volume stand to each other.
struct Opening {
    // The normals point into the volume, so parallel sides have opposite normals and a cosine near
    // -1. The limit of -0.999 leaves room for rounding, and also treats sides that converge by
    // less than about 2.6 degrees as parallel.
    Opening(const alFrustum& frustum, int side, int oppositeSide) {
        constexpr double parallelCosine = -0.999;
        const auto normal = [&](int plane) { return toVqVector(frustum.getPlaneAt(plane).normal()); };
        const double cosine = normal(side).dot(normal(oppositeSide));
        // The origin's two signed distances add up to the gap wherever the origin lies: facing
        // planes at x = 2 and x = 10 give -2 + 10 = 8.
        if (cosine < parallelCosine)
            width = std::abs(frustum.signedDistance(side, {}) + frustum.signedDistance(oppositeSide, {}));
        else
            angle = std::acos(std::min(cosine, 1.0));
    }

    double angle = 0; ///< Between their normals; 0 when they are parallel.
    double width = 0; ///< Between them when they are parallel.
};

// A valid flag on the scan overrides one on the block. With neither valid, the programs are told
// to read each point's own selection.
int selectionOf(const VoxelContainer& block) {
    if (const VoxelTreeRunTime& scan = *block.getTree(); scan.isInTempSelectionFlagValid())
        return scan.getIsInTempSelection();
    return block.isInTempSelectionFlagValid() ? block.getIsInTempSelection() : eachPointsOwnSelection;
}

} // namespace

// The four steps don't depend on each other's results, but all of them read m_state, which has to
// be bound first.
PointUniforms::PointUniforms(const VqEngineState& state, const alCameraView& view) : m_state(state) {
    gatherRegions();
    gatherLimitBox();
    gatherRamp();
    gatherSplatScales(view);
}

void PointUniforms::gatherRegions() {
    const PointRegionManager& regions = *m_state.getPointSelectionManager()->getPointRegionManager();
    // The slot number is the region's value, not its place in a list, so a value without a region
    // is skipped and the regions after it keep their slots.
    for (int value = 0; value < PointShaderOGL::maxLayers; ++value) {
        const alLayer* region = regions.getLayerByValue(value);
        if (!region)
            continue;
        m_regionColors[value] = {region->getLayerColor(), 0.0f};
        // The flags travel as floats in a fixed order, removed, locked, visible, which has to
        // agree with what the programs read from each component.
        m_regionProperties[value] =
            VqVector4f(region->isLayerRemoved(), region->isLayerLocked(), region->getLayerVisible(), 0);
        m_regionHighlights[value] = VqVector4f(region->getLayerHovered(), region->getLayerSelected(), 0, 0);
    }
}

void PointUniforms::gatherLimitBox() {
    // With a zero normal the plane equation gives 0x + 0y + 0z - 1 = -1 at any position, so a
    // missing face has every point behind it.
    constexpr VqVector4d behindEverywhere{0, 0, 0, -1};
    for (int index = 0; index < PointShaderOGL::limitBoxPlaneCount; ++index) {
        VqVector4d plane = behindEverywhere;
        if (const alFace* face = m_state.getActiveLimitBox()->getFaceAt(index))
            face->getPlane().getCoefficients(plane.x, plane.y, plane.z, plane.w);
        m_limitPlanes[index] = VqVector4f(plane);
    }
}

void PointUniforms::gatherRamp() {
    // Without a ramp the colours span the height of the whole project and nothing is cut off, as
    // both ranges are the same. An empty bounding box leaves both at zero. The intensity range
    // stays 0 to 1 and the out-of-range mode 0.
    if (!m_state.getActiveColorRamp()) {
        const VqBox& bounds = m_state.getBoundingBox();
        if (!bounds.isEmpty())
            m_rampHeights =
                m_shownHeights = {static_cast<float>(bounds.getMin().z), static_cast<float>(bounds.getMax().z)};
        return;
    }

    // The preset keeps elevations in the geo-global frame, while the ranges sent to the programs
    // are in the global frame.
    const auto globalHeight = [&](double elevation) {
        return static_cast<float>(m_state.geoGlobalToGlobal({0, 0, static_cast<float>(elevation)}).z);
    };
    const auto fraction = [](double percent) { return static_cast<float>(percent / GradientPreset::fullIntensity); };
    // The active ramp only decides that this branch runs; the numbers come from the one shared
    // preset.
    const GradientPreset& preset = *GradientPreset::instance();
    m_rampHeights = {globalHeight(preset.getRangeMinimum()), globalHeight(preset.getRangeMaximum())};
    m_shownHeights = {globalHeight(preset.getElevationRangeStart()), globalHeight(preset.getElevationRangeEnd())};
    m_shownIntensities = {fraction(preset.getIntensityRangeStart()), fraction(preset.getIntensityRangeEnd())};

    // Only these two modes are passed on by number; for any other, m_outOfRangeMode keeps its 0.
    const OUT_RANGE_POINT_DISPLAY_MODE mode = preset.getOutRangePointDisplayMode();
    if (mode == OUT_RANGE_POINT_DISPLAY_MODE::OwnColor || mode == OUT_RANGE_POINT_DISPLAY_MODE::Hidden)
        m_outOfRangeMode = static_cast<int>(mode);
}

void PointUniforms::gatherSplatScales(const alCameraView& view) {
    const Opening across(view.getFrustum(), alFrustum::RightPlane, alFrustum::LeftPlane);
    const Opening upward(view.getFrustum(), alFrustum::TopPlane, alFrustum::BottomPlane);
    const double width = m_state.getActiveViewport()->getWidth();
    const double height = m_state.getActiveViewport()->getHeight();
    // Sets one of the two scales and leaves the other at 0, which is how setForBlock turns off the
    // term that does not apply. In an orthographic view 1000 pixels over 10 units and 1600 over 20
    // give 100 and 80 pixels per unit; the larger wins, and the scale becomes 16 * 100 = 1600.
    if (across.angle == 0 || upward.angle == 0)
        m_orthographicScale = orthographicSplatFactor * std::max(height / upward.width, width / across.width);
    else
        m_perspectiveScale = perspectiveSplatFactor * std::max(height / upward.angle, width / across.angle);
}

int PointUniforms::colorType() const {
    const int type = m_state.getActiveViewport()->getPointCloudDisplayType();
    if (type == alViewport::DisplaySegments) // The loader has put the segments' colours into the points.
        return alViewport::DisplayRgb;
    const alColorRamp* ramp = m_state.getActiveColorRamp();
    // Height within the limit box needs all of these: a visible box, an active ramp and a ramp set
    // to relative range. If one is lacking, elevation keeps its ordinary type.
    const bool relative = m_state.getActiveLimitBox()->isVisible() && ramp && ramp->isRangeRelative();
    return type == alViewport::DisplayElevation && relative ? colorByLimitBoxHeight : type;
}

void PointUniforms::setForFrame(PointShaderOGL& program, float pointSize) const {
    const alViewport& viewport = *m_state.getActiveViewport();
    program.setFloath(program.pointSize, pointSize);
    program.setFloath(program.rawPointScale, RawPointConverter::getFromRawPointScale());
    program.setVector2h(program.viewportSize, VqVector2f(viewport.getWidth(), viewport.getHeight()));
    program.setSampler(program.normalLookUpTable, m_state.getHardwareRenderer()->getNormalTexture(), true);

    program.setSampler(program.gradientTexture, m_state.getActiveColorRampTexture(), true);
    program.setInth(program.pointCloudColorType, colorType());
    program.setInth(program.colorDisplayType4Trans, viewport.getColorDisplayType4VSTransition());
    program.setInth(program.colorDisplayAddressingMode, m_outOfRangeMode);
    program.setFloath(program.minHeightZ, m_rampHeights.minimum);
    program.setFloath(program.maxHeightZ, m_rampHeights.maximum);
    program.setFloath(program.minClipHeightZ, m_shownHeights.minimum);
    program.setFloath(program.maxClipHeightZ, m_shownHeights.maximum);
    program.setFloath(program.minClipIntensity, m_shownIntensities.minimum);
    program.setFloath(program.maxClipIntensity, m_shownIntensities.maximum);

    program.setVector4Arrayh(program.layerColor, m_regionColors.data(), PointShaderOGL::maxLayers);
    program.setVector4Arrayh(program.layerProperties, m_regionProperties.data(), PointShaderOGL::maxLayers);
    program.setVector4Arrayh(program.layerHoverSelected, m_regionHighlights.data(), PointShaderOGL::maxLayers);

    // Switched on whether or not the box is visible, so each plane slot must have been filled by
    // gatherLimitBox.
    program.setInth(program.useLimitBox, 1);
    program.setVector4Arrayh(program.limitBoxPlanes, m_limitPlanes.data(), PointShaderOGL::limitBoxPlaneCount);
    program.setFloath(program.limitBoxZHeight, -m_state.getActiveLimitBox()->getHeight());
    program.setInth(program.highLightLimitBox, viewport.getHighlightLimitBoxPoints());
}

// The colour table is sent as one array, so it must hold at least classCount entries.
void PointUniforms::setClassColors(alLidarVoxelShader20BytesOGL& program) const {
    const PointClassificationManager& classes = *m_state.getPointSelectionManager()->getPointClassificationManager();
    program.setInth(program.showLidarClassification, 0);
    program.setVector4Arrayh(program.lidarClassification, classes.getDefaultLidarColors(),
                             PointClassificationManager::classCount);
}

// Static because it needs nothing gathered for the frame. A program keeps its uniforms until they
// are set again, so this has to run whenever the next block belongs to another scan.
void PointUniforms::setForScan(PointShaderOGL& program, const VoxelTreeRunTime& scan) {
    program.setInth(program.hasNormals, scan.hasNormals());
    // Normals get the rotation alone, as a translation must not alter a direction.
    program.setMatrix3h(program.normalMatrixData, scan.getTransform().getRotation());
    program.setMatrix4h(program.objectTransform, scan.getTransform());
    program.setVector3h(program.nodeColor, scan.getNodeColor().xyz());
    program.setInth(program.mouseHovered, scan.isHovered());
}

void PointUniforms::setForBlock(PointShaderOGL& program, const VoxelContainer& block, int level) const {
    // Region 0 is a valid value, so the absence of an inherited region is told by the empty
    // optional and not by zero.
    const std::optional<std::uint8_t> region = block.inheritedRegion();
    program.setInth(program.parentLayerIndex, region ? *region : eachPointsOwnRegion);
    program.setInth(program.parentIsInTempSelection, selectionOf(block));
    // This corner is taken before the scan's transform, which setForScan sends separately as
    // objectTransform; the two must belong to the same scan.
    program.setVector3h(program.lowerLeftOffset, VqVector3f(block.getSVOBound().getMin()));

    const bool dynamic = m_state.getHardwareRenderer()->isRenderingDynamicSizes();
    // Each level down halves the node: a radius of 8 at level 3 gives 8 / 2^3 = 1.
    const double nodeWidth = std::ldexp(block.getTransformedNodeRadius(), -level);
    // With fixed sizes the pair 1 and 0 makes the scale independent of node and distance. With
    // dynamic sizes the scale that gatherSplatScales left at 0 makes its uniform 0 too.
    program.setFloath(program.pointScaleOrtho, dynamic ? static_cast<float>(m_orthographicScale * nodeWidth) : 1.0f);
    program.setFloath(program.pointScalePersp, dynamic ? static_cast<float>(m_perspectiveScale * nodeWidth) : 0.0f);
}

} // namespace Calvenor::Vistrane::Engine
