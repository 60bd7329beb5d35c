#pragma once

#include <vistrane/scene/scene_node.h>
#include <vistrane/voxel/preview/render_leaf.h>
#include <vistrane/voxel/preview/run_time_slice.h>
#include <vistrane/voxel/preview/svo_file.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

struct VoxelTreeNode;

/// A render leaf that the host wants drawn in this frame.
struct alVisibleLeafInfo {
    int m_leafIndex = 0;
    float m_priority = 0;
    int m_levelsToHoldBack = 0;    ///< Taken off the levels that the leaf wants.
    std::uint64_t m_userValue = 0; ///< For the host.
};

/// The preview form of a scan: a sparse voxel octree, which stays in its file and is read slice by slice.
///
///     tree.loadFromMedium(path);
///     tree.preLoadNodes(4.0f, 0);                          // cut it into render leaves at most 4 m wide
///     tree.loadNodesFromMedium(leaf, 3, levels, false);    // give one of them three more levels
///     tree.getRenderLeafNodeAt(leaf)->setLevelsWanted(levels);
///     tree.addVisibleLeaf({leaf});
///     tree.onDrawViewportPreviewImage(camera, renderer);
///
/// Every walk skips a branch that is damaged: one whose slice cannot be loaded, whose slots are missing or empty, or
/// that leads to a node a second time. `loadSlice` may be called on several threads at once; nothing else locks.
class alSvoTree : public alSceneNode {
public:
    /// The name under which a host registers the program for `onDrawViewportPreviewImage`. The renderer has none.
    static constexpr const wchar_t* previewShaderName = L"Preview Image";

    alSvoTree();
    ~alSvoTree() override;
    alSvoTree(const alSvoTree&) = delete;
    alSvoTree& operator=(const alSvoTree&) = delete;

    /// These two draw nothing.
    int onDrawViewport(const alCamera*, alHardwareRenderer*, int) override { return 0; }
    int onDrawRender(const alCamera* camera, alHardwareRenderer* renderer, int mode) override {
        return onDrawViewport(camera, renderer, mode);
    }
    alSceneNode* onCopy() override { return nullptr; }
    /// Also carries the bounds and the render leaves' cells under the new transform.
    void updateAll() override;
    const VqBox& getTransformedBoundingBox() const { return m_transformedBounds; }

    // The file

    /// Reads everything but the slices, and takes the file's placement; `updateAll` puts that into effect.
    /// False, with no slices left, when the file is damaged or its first slice cannot be loaded.
    bool loadFromMedium(const std::wstring& path);
    /// Reads the header and the information block of `path` into this tree, and describes it in `info`.
    /// False, with `info` untouched, when either cannot be read.
    bool getVoxelTreeInformation(const std::wstring& path, VoxelTreeNode& info);
    /// While set, reading a file leaves the node's position, rotation and scale alone.
    void setLoadedFromProject(bool fromProject) { m_loadedFromProject = fromProject; }
    bool getLoadedFromProject() const { return m_loadedFromProject; }

    /// The encoded image as the file holds it. Null, with `size` untouched, when there is none.
    char* getPreviewImage(int& size);
    /// Reads `size` bytes at `position`, which stays. False for no bytes, no buffer or a failed read.
    static bool readPreviewImage(VqMemoryMapFile& file, std::int64_t& position, std::uint64_t size, char* buffer);
    /// Takes `hasRGB`, `hasNormals` and `hasIntensity` from the three bytes at `position`, and advances that.
    void readVoxelTreeInformation(VqMemoryMapFile& file, std::int64_t& position);

    /// Where slices and flags are written.
    const std::wstring& getFileName() const { return m_fileName; }
    void setFileName(const std::wstring& path) { m_fileName = path; }
    /// Fresh for each tree; not stored in the file.
    const std::wstring& getId() const { return m_id; }
    void setId(const std::wstring& id) { m_id = id; }

    /// Also of a file that was refused because this is not 4.
    int getVersion() const { return static_cast<int>(m_header.version); }
    /// `SvoFile::Flag` bits, and any others that the file has.
    std::uint32_t getFlags() const { return m_header.flags; }
    bool isStructured() const { return m_header.structured != 0; }
    bool isScanOriginKnown() const { return m_header.scanOriginKnown != 0; }
    const VqVector3T<double>& getScanOrigin() const { return m_header.scanOrigin; }
    std::int64_t getNumLeafVoxels() const { return m_header.leafCount; }
    std::int64_t getNumberOfLeafVoxels() const { return getNumLeafVoxels(); }
    int getPointCloudProvider() const { return m_header.provider; }
    double getMinReflection() const { return m_header.minReflection; }
    double getMaxReflection() const { return m_header.maxReflection; }
    /// Of the leaf that is reached by always taking the first child. The root has depth 0.
    int getLeafDepth() const { return m_leafDepth; }

    bool hasRGB() const { return m_information.tree.hasRGB; }
    bool hasNormals() const { return m_information.tree.hasNormals; }
    bool hasIntensity() const { return m_information.tree.hasIntensity; }
    const std::wstring& getScanName() const { return m_information.scan.name; }
    const std::wstring& getScanDescription() const { return m_information.scan.description; }
    const std::wstring& getScanGuid() const { return m_information.scan.guid; }
    const std::wstring& getSensorSerialNumber() const { return m_information.scan.sensorSerialNumber; }
    const std::wstring& getSensorVendor() const { return m_information.scan.sensorVendor; }
    const std::wstring& getSensorModel() const { return m_information.scan.sensorModel; }
    const std::wstring& getSensorSoftwareVersion() const { return m_information.scan.sensorSoftwareVersion; }
    const std::wstring& getSensorFirmwareVersion() const { return m_information.scan.sensorFirmwareVersion; }
    const std::wstring& getSensorHardwareVersion() const { return m_information.scan.sensorHardwareVersion; }
    double getScanStartTime() const { return m_information.scan.startTime; }
    double getScanEndTime() const { return m_information.scan.endTime; }
    double getTemperature() const { return m_information.scan.temperature; }
    double getRelativeHumidity() const { return m_information.scan.relativeHumidity; }
    double getAtmosphericPressure() const { return m_information.scan.atmosphericPressure; }
    /// Empty, and 0: the file carries none of these three.
    std::wstring getGPS() const { return {}; }
    std::wstring getINS() const { return {}; }
    int getSlicePosition() const { return 0; }

    // Slices. Unloading one loses the changes that were not written.

    int getNumSlices() const { return static_cast<int>(m_slices.size()); }
    /// Counts only the loads and unloads that went through the tree.
    int getNumLoadedSlices() const { return m_loadedSlices; }
    /// Loaded or not; null for an id that names none.
    alRunTimeSlice* getSlice(int id) const;
    /// Null when it cannot be loaded.
    alRunTimeSlice* loadSlice(int id) { return loadSlice(nullptr, id); }
    alRunTimeSlice* loadSlice(VqMemoryMapFile* file, int id);
    void unLoadSlice(int id);
    void unLoadAllSlices();
    /// Overwrites the slice in the file. False when it is not loaded, the file is compressed, or the write fails.
    bool writeSliceToDisk(int id);
    /// Tries that for every slice, and returns the number of slices, written or not.
    int writeSlicesToDisk();

    // Octants

    /// A point on a centre plane belongs to the upper half.
    static int childIdForPoint(const VqBox& box, const VqVector3T<float>& point);
    /// Leaves `out` alone for an id outside 0 to 7.
    static void getChildCenter(const VqVector3T<float>& min, const VqVector3T<float>& max,
                               const VqVector3T<float>& center, int id, VqVector3T<float>& out);
    /// The children that `info` names, read from `childOffset` on in a loaded slice. The box is their parent's cell.
    alSVOChild getChildren(alRunTimeSlice* slice, std::uint16_t childOffset, const alSVOChildInfo& info, int depth,
                           const VqVector3T<float>& min, const VqVector3T<float>& max,
                           const VqVector3T<float>& center) const;

    // Queries. Unless it says otherwise, each unloads all slices whenever more than 200 are loaded, and at its end.

    /// The nodes of that depth and the leaves above it, breadth first.
    std::vector<alOctreeTraversalNode> getPointsOfDepth(int depth);
    /// At most `count` nodes, and at most 1,500,000: the leaves above the first depth that would give too many, and
    /// nodes of that depth drawn at random, some perhaps twice.
    std::vector<alOctreeTraversalNode> getSpecifiledNumOfPoints(int count);
    /// The leaves whose transformed cells meet the cube of side `size` about `point`, or hold the point when `size` is
    /// not above 0. Without `release` nothing is unloaded.
    std::vector<alOctreeTraversalNode> getNeigbours(const VqVector3T<float>& point, float size, bool release);
    /// The leaves whose transformed cells meet `box`.
    std::vector<alOctreeTraversalNode> getNeigbours(const VqBox& box);
    /// The leaf at the end of a random path, whose slices stay loaded. No valid node when the path ends without one.
    alOctreeTraversalNode getRandomPoint();

    // Normals

    /// Blends `normal` into every node on the way to `position`, which is in the tree's frame. The slices stay loaded,
    /// for the caller to write. Always true.
    bool insertNormalIntoTree(const VqVector3T<float>& normal, const VqVector3T<float>& position);
    /// Blends an estimate into the way to every leaf, writes the slices and sets `SvoFile::VoxelNormals`. The estimate
    /// is the zero vector, so the normals stay as they are. False, with the flag unchanged, when the file is
    /// compressed, a branch is damaged or a write fails.
    bool calculateNormalsVoxelBased(int minimumNeighbours);
    /// Components from -1 to 1 become red, green and blue from 0 to 254.
    static VqVector4T<unsigned char> decodeNormal(const VqVector3T<float>& normal);

    // Render leaves

    /// Appends a render leaf for each node of the first depth whose cells are at most `minLeafSize` wide, and for each
    /// leaf above it; with a size that is not above 0 that depth is `maxDepth`. Holds at most 100 slices at a time,
    /// unloads them all, and ends with `updateAll`.
    void preLoadNodes(float minLeafSize, int maxDepth);
    /// The depth of the last cut.
    int getMaxDepth() const { return m_maxDepth; }
    int getNumRenderLeafNodes() const { return static_cast<int>(m_renderLeaves.size()); }
    /// Null for an index that names none.
    alSVORenderLeafNode* getRenderLeafNodeAt(int index) const;
    /// Gives a render leaf up to `levels` more levels, and returns how many points it gained. It keeps its points when
    /// nothing lies below them or that cannot be read. The slices stay loaded.
    int loadNodesFromMedium(int leafIndex, int levels, int& levelsLoaded, bool unused);

    // The leaves of a frame. The indices must lie within their lists.

    void addVisibleLeaf(const alVisibleLeafInfo& leaf) { m_visibleLeaves.push_back(leaf); }
    void clearVisibleLeafs();
    int getNumVisibleLeafs() const { return static_cast<int>(m_visibleLeaves.size()); }
    alVisibleLeafInfo& getVisibleLeafAt(int index) { return m_visibleLeaves[index]; }
    const alVisibleLeafInfo& getVisibleLeafAt(int index) const { return m_visibleLeaves[index]; }
    const std::vector<alVisibleLeafInfo>& getCurrentVisibleLeafs() const { return m_visibleLeaves; }
    /// Highest priority first.
    void sortVisibilityList();
    bool getVisibilityListSorted() const { return m_visibilityListSorted; }
    /// Always empty: the host chooses the visible leaves.
    std::vector<alVisibleLeafInfo> getVisibleNodesFromFrustum(const alCamera*, const VqVector3T<float>&, int, int) {
        return {};
    }

    /// Keeps a copy of the visible leaves, which outlasts their drawing.
    void copyToStreamingLeafPoints() { m_streamingLeaves = m_visibleLeaves; }
    int getNumStreamingLeafPoints() const { return static_cast<int>(m_streamingLeaves.size()); }
    const alVisibleLeafInfo& getStreamingLeafAt(int index) const { return m_streamingLeaves[index]; }

    /// Draws the visible leaves under the matrices that are loaded, and empties their list. It draws only with a
    /// program named `previewShaderName`, which has the uniforms and the attribute of the terrestrial preview program.
    void onDrawViewportPreviewImage(const alCamera* camera, alHardwareRenderer* renderer);

    // Kept for the host, which gives these values their meaning

    static float g_nodeIndexQuadScale;
    static void setNodeFeedbackScale(float scale) { g_nodeIndexQuadScale = scale; }
    void setSearchPaths(const std::vector<std::wstring>& folders) { m_searchPaths = folders; }
    int getCoarsePassDrawIndex() const { return m_coarsePassDrawIndex; }
    void setCoarsePassDrawIndex(int index) { m_coarsePassDrawIndex = index; }
    int getLevelsAmountToReduce() const { return m_levelsAmountToReduce; }
    void setLevelsAmountToReduce(int levels) { m_levelsAmountToReduce = levels; }
    int getAmountOfVisiblePoints() const { return m_amountOfVisiblePoints; }
    void setAmountOfVisiblePoints(int count) { m_amountOfVisiblePoints = count; }
    void addVisiblePoints(int count) { m_amountOfVisiblePoints += count; }
    int getLastTimeModified() const { return m_lastTimeModified; }
    void setLastTimeModified(int time) { m_lastTimeModified = time; }
    /// Drawing keeps no count.
    int getNumberOfPointsDrawn() const { return 0; }

protected:
    /// Tests a sphere against six planes that face inward: 0 outside, 1 cut, 2 inside. Plane 0 can reject but never
    /// cuts, and `distance` receives the centre's distance from it. Flag 0x02 answers 2 with only that distance taken,
    /// and 0x04 even without.
    static int rootNodeFrustumTest(const XoGePlane* planes, const VqVector3T<float>& center, float radius,
                                   float& distance, std::uint8_t flags);

private:
    class NormalPass;

    bool readDescription(VqMemoryMapFile& file);
    void releaseSlices();
    /// False when the first slice cannot be loaded.
    bool calculateLeafDepth();
    alSVORenderLeafNode::Level readNextLevel(const alSVORenderLeafNode& leaf, VqMemoryMapFile& file);
    static VqVector3T<float> getNormal(const VqVector3T<float>& point,
                                       const std::vector<alOctreeTraversalNode>& neighbours);

    std::wstring m_fileName;
    std::wstring m_id;
    bool m_loadedFromProject = false;
    SvoFile::Header m_header;
    SvoFile::Information m_information;
    int m_leafDepth = 0;
    VqBox m_transformedBounds;

    std::vector<std::unique_ptr<alRunTimeSlice>> m_slices;
    int m_loadedSlices = 0;

    std::vector<std::unique_ptr<alSVORenderLeafNode>> m_renderLeaves;
    int m_maxDepth = 0;
    std::vector<alVisibleLeafInfo> m_visibleLeaves;
    bool m_visibilityListSorted = false;
    std::vector<alVisibleLeafInfo> m_streamingLeaves;

    std::vector<std::wstring> m_searchPaths;
    int m_coarsePassDrawIndex = 0;
    int m_levelsAmountToReduce = 0;
    int m_amountOfVisiblePoints = 0;
    int m_lastTimeModified = 0;
};

} // namespace Calvenor::Vistrane::Engine
