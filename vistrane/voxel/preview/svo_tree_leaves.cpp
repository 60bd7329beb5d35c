// Cutting a sparse voxel octree into render leaves, refining them and drawing them.

#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/hardware_shader.h>
#include <vistrane/voxel/point_arrays.h>
#include <vistrane/voxel/preview/svo_tree.h>
#include <vistrane/voxel/preview/svo_walk.h>
#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/screen_levels.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

/// The cut unloads all slices as soon as it has loaded one more than this.
constexpr int cutSliceLimit = 99;
constexpr float previewPointSize = 2.0f;

/// By name, since the host's program may be of any class.
void setUniforms(alHardwareShader& program, const alSvoTree& tree, alHardwareTexture* normalTable) {
    // The images of the three unit axes under the rotation are the columns of the matrix. Position
    // must stay out of it, since a normal is only a direction.
    const auto column = [&](const VqVector3d& axis) { return VqVector3f(tree.getTransform().rotateOnly(axis)); };
    const std::array normalMatrix{column({1, 0, 0}), column({0, 1, 0}), column({0, 0, 1})};
    program.setSampler("normalLookUpTable", normalTable, true);
    program.setInt("hasNormals", (tree.getFlags() & SvoFile::VoxelNormals) != 0);
    program.setVector3Array("normalMatrixData", normalMatrix.data(), normalMatrix.size());
    program.setMatrix4("objectTransform", tree.getTransform());
    program.setFloat("rawPointScale", RawPointConverter::getFromRawPointScale());
    program.setFloat("pointSize", previewPointSize);
}

/// The index of the finest level that is both wanted and loaded, and at least 0.
std::size_t levelToDraw(const alSVORenderLeafNode& leaf, int levelsToHoldBack) {
    // Computed in 64 bits so that the subtraction can't overflow. With 5 levels wanted, 2 held
    // back and 4 loaded, the minimum is 3 and the index 2; holding back 7 gives -2, and so index
    // 0.
    const std::int64_t wanted = std::int64_t{leaf.getLevelsWanted()} - levelsToHoldBack;
    const std::int64_t levels = std::min<std::int64_t>(wanted, leaf.getLevelsLoaded());
    return levels > 0 ? levels - 1 : 0;
}

void drawLeaf(alSVORenderLeafNode& leaf, int levelsToHoldBack, alHardwareShader& program,
              const PointArrays<VoxelTerrestialPoint>& arrays) {
    const std::size_t level = levelToDraw(leaf, levelsToHoldBack);
    leaf.setPending(false);
    if (level >= leaf.getLevelCounts().size()) {
        leaf.unlock();
        return;
    }
    const std::span points(leaf.getPoints());
    // Points are stored relative to their leaf's cell, so this offset has to be set anew for each
    // leaf before its draw.
    program.setVector3("lowerLeftOffset", VqVector3f(leaf.getBounds().getMin()));
    // The level's count is a length from the front of the list. As loadNodesFromMedium has
    // randomized the points, a short prefix thins out the whole leaf instead of leaving a part of
    // it bare. The minimum keeps the span within the points there are.
    arrays.draw(points.first(std::min<std::size_t>(leaf.getLevelCounts()[level], points.size())));
}

} // namespace

// A positive minLeafSize decides the depth and maxDepth is ignored; otherwise maxDepth counts
// alone, since any cell with a width passes the size test. A root 16 wide with a minLeafSize of 2
// allows 3 halvings.
void alSvoTree::preLoadNodes(float minLeafSize, int maxDepth) {
    m_maxDepth = minLeafSize > 0
                     ? halvingsDownTo(static_cast<float>(m_bounds.getSize().x), minLeafSize, SvoWalk::maxDepth)
                     : maxDepth;
    SvoWalk(*this, cutSliceLimit).depthFirst([&](const SvoWalk::Step& step) {
        // The cut ends at a node whose cell is small enough, that is a leaf in the file, or that
        // lies at the depth limit. In a tree 16 wide cut at 2, cells of 16, 8 and 4 split, and
        // those of 2 become render leaves. The returned value tells the walk whether to go on to
        // the children.
        const bool splits = step.cell.getSize().x > minLeafSize && !step.node.isLeaf() && step.depth != m_maxDepth;
        if (!splits)
            m_renderLeaves.push_back(std::make_unique<alSVORenderLeafNode>(this, step.node, step.cell, step.depth));
        return splits;
    });
    unLoadAllSlices();
    updateAll();
}

alSVORenderLeafNode* alSvoTree::getRenderLeafNodeAt(int index) const {
    return index >= 0 && index < getNumRenderLeafNodes() ? m_renderLeaves[index].get() : nullptr;
}

// Adds up to the given number of levels to one leaf and returns by how much its points grew.
// levelsLoaded is set before the checks, so it is right on the early return too.
int alSvoTree::loadNodesFromMedium(int leafIndex, int levels, int& levelsLoaded, bool) {
    alSVORenderLeafNode* leaf = getRenderLeafNodeAt(leafIndex);
    levelsLoaded = leaf ? leaf->getLevelsLoaded() : 0;
    VqMemoryMapFile file(m_fileName);
    // Opening the file comes last, so a leaf that can't be refined costs no file access.
    if (!leaf || !leaf->canRefine() || !file.createFileHandleOnlyRead())
        return 0;

    const auto pointsBefore = std::ssize(leaf->getPoints());
    for (int added = 0; added < levels && leaf->canRefine(); ++added) {
        alSVORenderLeafNode::Level next = readNextLevel(*leaf, file);
        // An empty level would leave no parents to read the next one from, so it is dropped and
        // refining stops with the levels taken so far.
        if (next.points.empty())
            break;
        leaf->takeLevel(std::move(next));
    }
    leaf->randomizePoints();
    alSVORenderLeafNode::ClearedByRefining::set(leaf->m_flags, false);
    levelsLoaded = leaf->getLevelsLoaded();
    return static_cast<int>(std::ssize(leaf->getPoints()) - pointsBefore);
}

/// Works in millimetres from the leaf's cell, where floats are exact enough however far that lies from the origin.
alSVORenderLeafNode::Level alSvoTree::readNextLevel(const alSVORenderLeafNode& leaf, VqMemoryMapFile& file) {
    // The first loaded level is the leaf's own node, hence the -1: a leaf at depth 6 with 3 levels
    // loaded has its current points at depth 8.
    const int depth = leaf.getDepth() + leaf.getLevelsLoaded() - 1;
    const double rootWidth = RawPointConverter::scanCoordToRawPoint({}, m_bounds.getSize()).x;
    // Each depth halves the width, so a root 64000 wide has cells of 2000 at depth 5, and half a
    // cell is 1000.
    const VqVector3f halfCell = VqVector3f(1, 1, 1) * static_cast<float>(std::ldexp(rootWidth, -depth) / 2);
    // Where the fraction is cut off later, the added half turns that into rounding: 12.7 becomes
    // 13.2 and then 13.
    const VqVector3f toNearest(0.5f, 0.5f, 0.5f);

    alSVORenderLeafNode::Level next;
    next.points.reserve(leaf.getNumberOfChildren());
    next.childInfos.reserve(leaf.getNumberOfChildren());
    // Lasts for one level: children that two parents link to are added once, and a slice that
    // failed to load is not tried again for every parent.
    LinkGuard guard;
    for (std::size_t parent = 0; parent < leaf.getPoints().size(); ++parent) {
        // Points and child infos are matched by index, so whatever reorders one list must reorder
        // the other alike.
        const alSVOChildInfo& link = leaf.getChildInfos()[parent];
        alRunTimeSlice* slice = link.getNumChilds() > 0 ? guard.load(*this, &file, link.getSliceId()) : nullptr;
        if (!slice || !guard.reach(link.getSliceId(), link.getOffsetInSlice()))
            continue;
        const VqVector3f center = leaf.getPoints()[parent].getRawCoord();
        const alSVOChild children =
            getChildren(slice, link.getOffsetInSlice(), link, depth, center - halfCell, center + halfCell, center);
        for (int child = 0; child < children.m_count; ++child) {
            next.add(children.m_centers[child] + toNearest, children.m_colors[child], children.m_normals[child],
                     children.m_childInfos[child]);
        }
        // One leaf of the file among the children is enough to mark the whole level.
        next.reachedFileLeaves |= children.m_isLeaf != 0;
    }
    return next;
}

void alSvoTree::onDrawViewportPreviewImage(const alCamera*, alHardwareRenderer* renderer) {
    alHardwareShader* program = renderer ? renderer->getShader(previewShaderName) : nullptr;
    if (program && program->beginUse()) {
        setUniforms(*program, *this, renderer->getNormalTexture());
        const PointArrays<VoxelTerrestialPoint> arrays(*program);
        for (const alVisibleLeafInfo& visible : m_visibleLeaves) {
            // An index that no longer fits the render leaves gives null and is skipped.
            if (alSVORenderLeafNode* leaf = getRenderLeafNodeAt(visible.m_leafIndex))
                drawLeaf(*leaf, visible.m_levelsToHoldBack, *program, arrays);
        }
        program->endUse();
    }
    // Runs even when no program could be used, so that the list never carries over into the next
    // drawing.
    clearVisibleLeafs();
}

} // namespace Calvenor::Vistrane::Engine
