#pragma once

#include <vistrane/platform/threads/mutex.h>
#include <vistrane/voxel/point_records.h>
#include <vistrane/voxel/preview/svo_nodes.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class alPointSelect;
class alSvoTree;

/// One cell of the cut through a sparse voxel octree, with the points that are drawn for it: at first the cell's own
/// node, and after each refinement the nodes one level further down.
///
/// Only the newest level is kept. Its points are shuffled, so a coarser level is drawn as a prefix of them. They count
/// whole millimetres from the cell's minimum, up to 4095; in a wider cell those beyond are held at that.
class alSVORenderLeafNode {
public:
    static constexpr int maxLevels = 31;

    alSVORenderLeafNode() = default;
    /// Holds its first level. `tree` is not owned.
    alSVORenderLeafNode(alSvoTree* tree, const alSVOStorageNode& node, const VqBox& cell, int depth);
    alSVORenderLeafNode(const alSVORenderLeafNode&) = delete;
    alSVORenderLeafNode& operator=(const alSVORenderLeafNode&) = delete;

    /// Back to the first level: one point in the middle of the cell. The other flags become 0.
    void reset();
    /// Releases all levels and zeroes the flags. Returns what `getAmountOfBytes` was.
    std::uint64_t clear();
    /// Each point stays with its child reference.
    void randomizePoints();
    void calculateNumberOfChildren();

    alSvoTree* getTree() const { return m_tree; }
    const alSVOStorageNode& getNode() const { return m_node; }
    int getDepth() const { return m_depth; }
    /// In the tree's frame.
    const VqBox& getBounds() const { return m_cell; }
    /// Under the tree's transform, as of its last `updateAll`.
    const VqBox& getTransformedBounds() const { return m_transformedCell; }
    VqVector3T<float> getTransformedCenter() const { return VqVector3f(m_transformedCell.getCenter()); }

    const std::vector<VoxelTerrestialPoint>& getPoints() const { return m_points; }
    /// One for each point; none once the leaf is complete.
    const std::vector<alSVOChildInfo>& getChildInfos() const { return m_childInfos; }
    /// How many points each level has had.
    const std::vector<std::uint32_t>& getLevelCounts() const { return m_levelCounts; }
    /// How many children the points of the newest level have, as of the last `calculateNumberOfChildren`.
    int getNumberOfChildren() const { return m_numberOfChildren; }
    /// Of the points and the child references.
    std::uint64_t getAmountOfBytes() const;

    /// `[complete:1][pending:1][host's:2][levels wanted:5][levels loaded:5][host's:2]`. Refining clears bit 0.
    std::uint16_t getFlags() const { return m_flags; }
    void setFlags(std::uint16_t flags) { m_flags = flags; }
    int getLevelsLoaded() const { return LevelsLoaded::get(m_flags); }
    int getLevelsWanted() const { return LevelsWanted::get(m_flags); }
    void setLevelsWanted(int levels) { LevelsWanted::set(m_flags, VqMath::clamp(levels, 0, maxLevels)); }
    /// The host's own mark, which drawing clears.
    bool isPending() const { return Pending::get(m_flags); }
    void setPending(bool pending) { Pending::set(m_flags, pending); }
    /// Whether refining has reached leaves of the file.
    bool isComplete() const { return Complete::get(m_flags); }

    /// A mutex for the host; the engine never takes it. Drawing releases it for a leaf that has no level to draw.
    void lock();
    bool try_lock();
    /// Does nothing unless the calling thread holds the mutex.
    void unlock();

    /// The tools are only noted, and not owned.
    void addPointCloudSelectionVolume(alPointSelect* tool) { m_selectionVolumes.push_back(tool); }
    /// Removes its first entry; false when it has none.
    bool removePointCloudSelectionVolume(alPointSelect* tool);
    bool containsPointCloudSelection(const alPointSelect* tool) const;
    /// A preview shows no selection.
    void applySelections() {}

private:
    friend class alSvoTree;

    using ClearedByRefining = BitField<std::uint16_t, 0>;
    using LevelsLoaded = BitField<std::uint16_t, 2, 5>;
    using LevelsWanted = BitField<std::uint16_t, 7, 5>;
    using Pending = BitField<std::uint16_t, 14>;
    using Complete = BitField<std::uint16_t, 15>;

    struct Level {
        /// `millimetres` from the cell's minimum are truncated.
        void add(const VqVector3f& millimetres, const VqVector4ub& color, int normal, const alSVOChildInfo& children);

        std::vector<VoxelTerrestialPoint> points;
        std::vector<alSVOChildInfo> childInfos;
        bool reachedFileLeaves = false;
    };

    bool canRefine() const;
    void takeLevel(Level level);

    alSVOStorageNode m_node;
    VqBox m_cell;
    VqBox m_transformedCell;
    std::vector<std::uint32_t> m_levelCounts;
    int m_depth = 0;
    std::uint16_t m_flags = 0;
    std::vector<alSVOChildInfo> m_childInfos;
    std::vector<VoxelTerrestialPoint> m_points;
    int m_numberOfChildren = 0;
    std::vector<alPointSelect*> m_selectionVolumes;
    alSvoTree* m_tree = nullptr;
    VqMutex m_mutex;
    std::atomic<std::thread::id> m_mutexHolder;
};

} // namespace Calvenor::Vistrane::Engine
