/*
 * Tests removing deleted points from a scan file by putting a new file in its place. They build a
 * scan, flag points, blocks or classes, run the rebuild, and compare what the file stores with the
 * points that should survive. levelsOf and gridLevelsOf work from the stored bytes alone to check
 * the order of the records within a block. The later tests stop the work at one write after
 * another, by an error, a kill or a pause, and check the scan, its backup and the files left
 * behind. The fixture points TMPDIR at a folder of its own, which makes such files visible.
 */
#include <support/scan_layout.h>
#include <tests/voxel/deletion_fixture.h>
#include <vistrane/platform/text/string.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>

using namespace Calvenor::Vistrane::Engine;
using namespace support;
using namespace testing;
namespace fs = std::filesystem;

namespace {

/// Has a temporary folder of its own, to see what is left in it.
struct Rebuild : DeletionTest {
    // The former value is copied into a string first, because setenv may change the memory that
    // getenv returned.
    Rebuild() {
        if (const char* value = std::getenv("TMPDIR"))
            formerTemp = value;
        ::setenv("TMPDIR", temp.path().c_str(), true);
    }
    // Runs before the members are destroyed, so TMPDIR stops naming the folder while that still
    // exists.
    ~Rebuild() override { formerTemp ? ::setenv("TMPDIR", formerTemp->c_str(), true) : ::unsetenv("TMPDIR"); }

    auto rebuild(bool keepBackup = false) { return scan->removeDeletedPoints(allRemoved, keepBackup); }

    // Directory order is unspecified, so callers compare the result with a single name or without
    // regard to order.
    std::vector<std::string> filesLeft() const {
        std::vector<std::string> names;
        for (const fs::path& where : {folder.path(), temp.path()})
            for (const fs::directory_entry& entry : fs::directory_iterator(where))
                names.push_back(entry.path().filename());
        return names;
    }

    /// What a rebuild left beside the scan and in the temporary folder, but the scan and its backup.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names = filesLeft();
        std::erase_if(names, [](const std::string& name) { return name == "site.scan" || name == "site.scan.orig"; });
        return names;
    }

    /// A child process that waits at a write of its work until the object goes, and is then killed.
    class PausedAtWrite {
    public:
        /// Runs `work` in a child that stops before its write number `step`. None when the work had fewer writes. The
        /// caller holds `NoWorkerThreads`.
        PausedAtWrite(int step, const std::function<void()>& work) {
            int reached[2];
            if (::pipe(reached) != 0)
                return;
            // fork copies only the calling thread, so a lock held by another thread would stay
            // locked in the child for good; hence the demand on the caller.
            m_child = ::fork();
            if (m_child == 0) {
                ::close(reached[0]);
                const WriteHook hook([&] {
                    // The hook answers true to let a write happen. With step 2, writes 0 and 1
                    // pass and the third one sends the byte and waits, so that write is never
                    // made.
                    if (step-- > 0)
                        return true;
                    [[maybe_unused]] const auto told = ::write(reached[1], "w", 1);
                    for (;;)
                        ::pause();
                });
                // Work that ends before the chosen write leaves through _exit, with no byte sent
                // and without running the destructors of objects copied from the parent.
                work();
                ::_exit(0);
            }
            ::close(reached[1]);
            // The parent has closed its own writing end, so read returns 0 when the child exits
            // without a byte instead of waiting for ever.
            char told = 0;
            const bool waits = m_child > 0 && ::read(reached[0], &told, 1) == 1;
            ::close(reached[0]);
            if (!waits)
                kill();
        }
        ~PausedAtWrite() { kill(); }
        PausedAtWrite(const PausedAtWrite&) = delete;
        PausedAtWrite& operator=(const PausedAtWrite&) = delete;

        explicit operator bool() const { return m_child > 0; }
        // SIGKILL gives the child no chance to tidy up. Waiting for its end makes sure it is gone
        // when this returns, and the reset to -1 makes a second call, such as the destructor's, do
        // nothing.
        void kill() {
            if (m_child > 0) {
                ::kill(m_child, SIGKILL);
                ::waitpid(m_child, nullptr, 0);
            }
            m_child = -1;
        }

    private:
        pid_t m_child = -1;
    };

    // The caller must have something deleted, or the answer would be NothingToRemove instead of
    // the code expected.
    void expectRefused(VqCode code) {
        const std::string before = readFile(path);
        EXPECT_EQ(rebuild(), code);
        EXPECT_TRUE(readFile(path) == before);
        EXPECT_THAT(filesLeft(), ElementsAre("site.scan"));
    }

    /// The cells of the umbrella nodes that stand for a block, by that block.
    static void collectNamedBlocks(const IOctreeNodeView* node, std::map<std::uint32_t, VqBox>& cells) {
        if (node && node->hasVoxelContainer()) {
            // emplace fails on a block that a node has named already, so two nodes for one block
            // are reported.
            EXPECT_TRUE(cells.emplace(node->getVoxelContainerIndex(), node->getBoundingBox()).second);
        }
        for (int octant = 0; node && octant < 8; ++octant)
            collectNamedBlocks(node->getChild(octant), cells);
    }

    const ScratchFolder temp;
    const fs::path backup = folder / "site.scan.orig";
    std::optional<std::string> formerTemp;
    bool allRemoved = false;
};

TEST_F(Rebuild, KeepsEveryStoredBitOfTheSurvivors) {
    for (const bool lidar : {false, true}) {
        buildAndOpen(lidar, {.hasIntensity = false});
        deletePoints(isFirstOrLowInLast);
        ASSERT_EQ(rebuild(), VqCode::Success);
        EXPECT_EQ(stored(), without(isFirstOrLowInLast));
        EXPECT_FALSE(allRemoved);
        EXPECT_THAT(filesLeft(), ElementsAre("site.scan"));

        ASSERT_EQ(scan->reloadScan(), VqCode::Success);
        // The first block lost all its points and is dropped, so the old blocks 1 and 2 are now 0
        // and 1.
        ASSERT_EQ(scan->getAmountOfVoxelContainers(), 2);
        std::map<std::uint32_t, VqBox> named;
        collectNamedBlocks(scan->getOctree(), named);
        EXPECT_THAT(named, ElementsAre(Pair(0, built.blocks[1].cell), Pair(1, built.blocks[2].cell)));
        EXPECT_EQ(scan->getSvoBounds(), VqBox(built.blocks[1].cell.getMin(), built.blocks[2].cell.getMax()));
        EXPECT_THAT(scan->getTransformedBounds().getMin(), IsNear(VqVector3d(4.1, 0.1, 0.1), 1e-9));
        EXPECT_THAT(block(1).getPointBounds().getMin(), IsNear(VqVector3d(8.6, 0.1, 0.6), 1e-9));
        ASSERT_TRUE(block(1).loadLevel(finestLevel, nullptr, true));
        EXPECT_EQ(block(1).getLoadedPointCount(), 7u * 3 * 2);
    }
}

/// 16,000 points on a grid of `spacing` millimetres, each stored at the millimetre nearest to its place. After every
/// `twinEvery`-th comes a second point at its position, with another colour and time stamp, or every fourth time with
/// the same values.
std::vector<ScanPoint> denseGrid(double spacing, int twinEvery) {
    std::vector<ScanPoint> grid;
    for (ScanPoint point : gridPoints({}, {40, 20, 20}, 0.001)) {
        // The inner rounding finds the whole grid place, the outer one the nearest millimetre: at
        // a spacing of 1.5, place 3 gives 4.5 and is stored at 5 mm, thus 0.105 m.
        for (int axis = 0; axis < 3; ++axis)
            point.position[axis] = 0.1 + std::round(std::round(point.position[axis] * 1000) * spacing) / 1000;
        grid.push_back(point);
        const auto index = static_cast<int>(point.timeStamp);
        // The test for 0 comes first, since the remainder by 0 is undefined.
        if (twinEvery == 0 || index % twinEvery != 0)
            continue;
        // With twinEvery 9, points 9, 18 and 27 get a twin that differs, while 0 and 36 get an
        // exact copy. The other time stamps are whole numbers, so the added half keeps a differing
        // twin distinct.
        if (index % (4 * twinEvery) != 0) {
            point.color = {point.color[2], 7, point.color[0]};
            point.timeStamp += 0.5;
        }
        grid.push_back(point);
    }
    return grid;
}

/// What the engine's loader reads of each point, in an order that does not depend on theirs.
std::vector<std::array<std::int64_t, 9>> asLoaded(std::span<const ScanPoint> points, bool lidar) {
    std::vector<std::array<std::int64_t, 9>> keys;
    for (const ScanPoint& p : points)
        keys.push_back({std::llround(p.position.x * 1000), std::llround(p.position.y * 1000),
                        std::llround(p.position.z * 1000), p.color[0], p.color[1], p.color[2], p.intensity, p.normal,
                        lidar ? p.lidarClass : 0});
    // Equal keys stay in the list, so a lost or doubled twin shows as a difference.
    std::ranges::sort(keys);
    return keys;
}

TEST_F(Rebuild, KeepsEverySurvivorOfADenseBlock) {
    struct Case {
        const char* grid;
        double spacing;
        int twinEvery;
        std::size_t survivors;
    };
    // 8001 is a multiple of 9 but not of 36, so in the last case its twin has time stamp 8001.5
    // and must survive. That case has 16,000 points and 1,778 twins, less one: 17,777.
    const Where isDeleted = [](const ScanPoint& point) { return point.timeStamp == 8001; };
    for (const auto& [grid, spacing, twinEvery, survivors] :
         {Case{"1 mm", 1.0, 0, 15'999}, Case{"1.5 mm", 1.5, 0, 15'999}, Case{"1 mm and twins", 1.0, 9, 17'777}}) {
        for (const bool lidar : {false, true}) {
            SCOPED_TRACE(testing::Message() << grid << (lidar ? ", LiDAR" : ", terrestrial"));
            points = denseGrid(spacing, twinEvery);
            buildAndOpen(lidar);
            ASSERT_EQ(scan->getAmountOfVoxelContainers(), 1);
            deletePoints(isDeleted);
            ASSERT_EQ(rebuild(), VqCode::Success);
            EXPECT_EQ(stored(), without(isDeleted));

            Points kept = points;
            std::erase_if(kept, isDeleted);
            ASSERT_EQ(kept.size(), survivors);
            ASSERT_EQ(scan->reloadScan(), VqCode::Success);
            EXPECT_EQ(scan->getTotalAmountOfPoints(), survivors);
            ASSERT_TRUE(block(0).loadLevel(finestLevel, nullptr, true));
            Points loaded;
            // The type of the points depends on the kind of scan, so the visitor is generic and
            // reads what both kinds offer.
            block(0).visitPoints([&](auto found) {
                for (const auto& point : found) {
                    const VqVector4ub color = point.getRGBA();
                    loaded.push_back({.position = VoxelTreeRawPointConverter::rawPointToScanCoord(&block(0), point),
                                      .color = {color.x, color.y, color.z},
                                      .intensity = color.w,
                                      .normal = static_cast<std::uint16_t>(point.getNormalIndex()),
                                      .lidarClass = point.getLidarClassification()});
                }
            });
            EXPECT_EQ(asLoaded(loaded, lidar), asLoaded(kept, lidar));
        }
    }
}

/// One level of a block, as the scan file alone tells it.
struct Level {
    std::size_t nodes = 0;     ///< Inner nodes at the level and leaves down to it, which is C[i].
    std::size_t reached = 0;   ///< Those of them that hold one of the block's first C[i] records.
    std::size_t positions = 0; ///< Stored positions among those records, each counted once.
};

/// The levels of each block, from the block records, the node words and the point records of a scan file.
std::vector<std::vector<Level>> levelsOf(const StoredScan& scan) {
    using namespace scan_layout;
    constexpr std::size_t none = SIZE_MAX;
    const std::string& records = scan.chunks.at(BlockRecords);
    const std::string& nodeData = scan.chunks.at(NodeData);
    std::vector<std::vector<Level>> blocks;
    std::size_t at = 0;
    for (std::size_t record = sizeof(std::uint64_t); record < records.size(); record += blockRecordSize) {
        const auto inner = valueAt<std::array<std::uint32_t, 32>>(records, record + innerNodesOffset);
        const auto leaves = valueAt<std::array<std::uint32_t, 32>>(records, record + leafNodesOffset);
        const std::size_t points = std::accumulate(leaves.begin(), leaves.end(), std::size_t{0});
        const std::size_t nodes = std::accumulate(inner.begin(), inner.end(), points);

        // Node words stand level by level; a node's children are consecutive in the next level.
        std::vector<std::size_t> levelOf(nodes), parentOf(nodes, none), leafOf(points, none);
        for (std::size_t level = 0, start = 0; level < 32; ++level) {
            const std::size_t next = start + inner[level] + leaves[level];
            for (std::size_t node = start; node < next; ++node) {
                const auto word = valueAt<std::uint32_t>(nodeData, at + nodeWordSize * node);
                // In a leaf this is the number of its record; in an inner node, the place of its
                // first child counted from the start of the next level.
                const std::size_t index = word & 0x7FFFF;
                levelOf[node] = level;
                if (word >> 27 & 1) {
                    EXPECT_EQ(leafOf.at(index), none) << "two leaves name record " << index;
                    leafOf.at(index) = node;
                }
                // The set bits of the mask give the number of children, which take consecutive
                // places. at throws on a place beyond the nodes.
                for (int child = 0; !(word >> 27 & 1) && child < std::popcount(word >> 19 & 0xFF); ++child)
                    parentOf.at(next + index + child) = node;
            }
            start = next;
        }
        // The low 54 bits are three offsets of 18 bits; the rest of the word is left out so that
        // class and flags do not make equal positions differ.
        const auto positionOf = [&](std::size_t point) {
            return valueAt<LeafWords>(nodeData, at + nodeWordSize * nodes + leafSize * point)[0] & ((1ull << 54) - 1);
        };

        std::vector<Level>& levels = blocks.emplace_back();
        for (std::size_t level = 0; level < 32 && inner[level] + leaves[level] > 0; ++level) {
            // C[i] adds the inner nodes of this level to the leaves from the root down to it. With
            // one inner node at level 0, and three inner nodes and two leaves at level 1, C[1] is
            // 5.
            const std::size_t count = inner[level] + std::accumulate(leaves.begin(), leaves.begin() + level + 1, 0u);
            std::set<std::size_t> reached;
            std::set<std::uint64_t> positions;
            for (std::size_t point = 0; point < count; ++point) {
                std::size_t node = leafOf.at(point);
                // Climbs from the point's leaf to its ancestor at this level; a leaf higher up
                // stands for itself. A point without a leaf, or a node without a parent, is marked
                // none, and at throws on that.
                while (levelOf.at(node) > level)
                    node = parentOf.at(node);
                reached.insert(node);
                positions.insert(positionOf(point));
            }
            levels.push_back({count, reached.size(), positions.size()});
        }
        at += nodeWordSize * nodes + leafSize * points;
    }
    return blocks;
}

TEST_F(Rebuild, StoresOnePointOfEachNodeOfALevelBeforeTheFinerOnes) {
    struct Case {
        const char* name;
        Points points;
    };
    Case withCopies{"10,000 at one position", randomPoints(1000, VqBox({0, 0, 0}, {4, 4, 4}))};
    for (int copy = 0; copy < 10'000; ++copy) {
        ScanPoint point = withCopies.points[static_cast<std::size_t>(copy) % 1000];
        point.position = {1.234, 2.345, 3.456};
        // Time stamps from 1000 on keep the copies distinct from one another although they share a
        // position.
        point.timeStamp = 1000 + copy;
        withCopies.points.push_back(point);
    }
    const Where isDeleted = [](const ScanPoint& point) { return std::fmod(point.timeStamp, 7) == 0; };
    for (const auto& [name, cloud] : {Case{"scattered", randomPoints(6000, VqBox({0, 0, 0}, {8, 4, 4}))}, withCopies}) {
        for (const bool lidar : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (lidar ? ", LiDAR" : ", terrestrial"));
            points = cloud;
            buildAndOpen(lidar);
            deletePoints(isDeleted);
            ASSERT_EQ(rebuild(), VqCode::Success);
            EXPECT_EQ(stored(), without(isDeleted));

            const std::vector<std::vector<Level>> blocks = levelsOf(StoredScan(path));
            ASSERT_EQ(blocks.size(), built.blocks.size());
            for (std::size_t index = 0; index < blocks.size(); ++index) {
                // Down to cells of a millimetre, no two nodes share a stored position.
                const auto millimetres = std::llround(built.blocks[index].cell.getSize().x * 1000);
                for (std::size_t level = 0; level < blocks[index].size(); ++level) {
                    const auto [nodes, reached, positions] = blocks[index][level];
                    EXPECT_EQ(reached, nodes) << "block " << index << ", level " << level;
                    // Below a millimetre two nodes may hold points of the same stored position. A
                    // cell of 4096 mm, for example, is checked down to level 12, where 4096 >> 12
                    // is 1.
                    if (millimetres >> level > 0) {
                        EXPECT_EQ(positions, nodes) << "block " << index << ", level " << level;
                    }
                }
            }
        }
    }
}

/// One level of a block on the millimetre grid that the scan file describes: its cell's width in whole millimetres,
/// halved at each level, and the points' stored millimetres from its minimum.
struct GridLevel {
    std::size_t points = 0;  ///< C[i]: the block's first records that make up the level.
    std::size_t cells = 0;   ///< Cells of the level that hold any point of the block.
    std::size_t reached = 0; ///< Those that hold one of the first C[i] points.
    bool whole = false;      ///< The cells are a millimetre wide or more, so each point is one of theirs.
};

/// The grid levels of each block of a scan file, from its block records and point records alone.
std::vector<std::vector<GridLevel>> gridLevelsOf(const StoredScan& scan) {
    using namespace scan_layout;
    using Cell = std::array<std::uint64_t, 3>;
    const std::string& records = scan.chunks.at(BlockRecords);
    const std::string& nodeData = scan.chunks.at(NodeData);
    std::vector<std::vector<GridLevel>> blocks;
    std::size_t at = 0;
    for (std::size_t record = sizeof(std::uint64_t); record < records.size(); record += blockRecordSize) {
        const auto cell = valueAt<std::array<double, 6>>(records, record);
        const auto inner = valueAt<std::array<std::uint32_t, 32>>(records, record + innerNodesOffset);
        const auto leaves = valueAt<std::array<std::uint32_t, 32>>(records, record + leafNodesOffset);
        const std::size_t points = std::accumulate(leaves.begin(), leaves.end(), std::size_t{0});
        // The node words are skipped, so the grid check does not depend on what the tree says.
        at += nodeWordSize * std::accumulate(inner.begin(), inner.end(), points);
        Cell width;
        std::vector<Cell> millimetres(points);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            width[axis] = static_cast<std::uint64_t>(std::llround((cell[axis + 3] - cell[axis]) * 1000));
            const LeafField field{0, 18 * static_cast<int>(axis), 18};
            for (std::size_t point = 0; point < points; ++point)
                millimetres[point][axis] = field.readFrom(valueAt<LeafWords>(nodeData, at + leafSize * point));
        }
        at += leafSize * points;

        std::vector<GridLevel>& levels = blocks.emplace_back();
        for (std::size_t level = 0, count = 0; level < 32 && inner[level] + leaves[level] > 0; ++level) {
            count += leaves[level];
            std::set<Cell> cells, reached;
            for (std::size_t point = 0; point < points; ++point) {
                Cell place;
                // Multiplying before dividing keeps the cell exact: 300 mm in a width of 1024 at
                // level 3 is 2400 / 1024 = 2. With 18 bits of millimetres and levels below 32 the
                // product fits in 64 bits.
                for (std::size_t axis = 0; axis < 3; ++axis)
                    place[axis] = (millimetres[point][axis] << level) / width[axis];
                cells.insert(place);
                if (point < count + inner[level])
                    reached.insert(place);
            }
            const bool whole = std::ranges::all_of(width, [&](std::uint64_t each) { return each >> level > 0; });
            levels.push_back({count + inner[level], cells.size(), reached.size(), whole});
        }
    }
    return blocks;
}

/// Points on whole millimetres over a bumpy shell, as a scan of a statue sees its stone.
std::vector<ScanPoint> statueLike(std::size_t count, const VqVector3d& centre) {
    std::vector<ScanPoint> shell =
        randomPoints(count, VqBox(centre - VqVector3d(1, 1, 1), centre + VqVector3d(1, 1, 1)));
    for (ScanPoint& point : shell) {
        const VqVector3d away = point.position - centre;
        // The radius stays between 0.65 and 0.75, so the shell fits in the cube of two metres that
        // the points were drawn from.
        const double radius = 0.7 + 0.05 * std::sin(9 * away.x) * std::cos(7 * away.y);
        point.position = centre + away * (radius / away.length());
        for (int axis = 0; axis < 3; ++axis)
            point.position[axis] = std::round(point.position[axis] * 1000) / 1000;
    }
    return shell;
}

/// 300 points scattered over `scattered`, with time stamps below 1000, and `copies` at `position`, from 1000 on.
std::vector<ScanPoint> withCopies(int copies, const VqBox& scattered, const VqVector3d& position) {
    std::vector<ScanPoint> cloud = randomPoints(300, scattered);
    for (int copy = 0; copy < copies; ++copy) {
        ScanPoint point = cloud[static_cast<std::size_t>(copy) % cloud.size()];
        point.position = position;
        point.timeStamp = 1000 + copy;
        cloud.push_back(point);
    }
    return cloud;
}

/// Scattered points of a LiDAR block of 65.536 m, and `copies` at one position some 50 m from its cell's minimum.
std::vector<ScanPoint> withCopiesFarOut(int copies) {
    return withCopies(copies, VqBox({983.1, 983.1, 983.1}, {1048.5, 1048.5, 1048.5}), {1033.123, 1034.567, 1035.891});
}

TEST_F(Rebuild, RebuildsEachBlockOnTheMillimetreGridOfItsFile) {
    struct Case {
        const char* name;
        Points points;
        ScanOptions options;
        Where isDeleted;
    };
    const VqVector3d centre(0.85, -0.65, 4.6);
    const Where nearCopies = [](const ScanPoint& point) { return std::fmod(point.timeStamp, 7) == 3; };
    // This spares the copies, whose time stamps start at 1000, so the full number of them goes
    // into the rebuild.
    const Where spareTheCopies = [=](const ScanPoint& point) { return point.timeStamp < 1000 && nearCopies(point); };
    const VqBox scatteredNearZero({0.5, 0.5, 0.5}, {65.5, 65.5, 65.5});
    const VqVector3d copyNearZero(50.123, 51.567, 52.891);
    // 268,435.456 m is 2^28 mm, so 28 halvings reach cells of one millimetre.
    const ScanOptions widest{.lidar = true, .blockSize = 268'435.456};
    const Case cases[] = {
        {"a statue",
         statueLike(30'000, centre),
         {.blockSize = 1.024},
         [=](const ScanPoint& point) { return point.position.distanceTo(centre + VqVector3d(0.7, 0, 0.1)) < 0.4; }},
        {"65 copies", withCopiesFarOut(65), {.lidar = true, .blockSize = 65.536}, nearCopies},
        {"512 copies", withCopiesFarOut(512), {.lidar = true, .blockSize = 65.536}, nearCopies},
        // A cell 2^28 mm wide is split by position for 28 levels, so the copies, all kept, have the last three of the
        // 32 to be dealt out in: 512 is the most that fit.
        {"65 copies in the widest cell", withCopies(65, scatteredNearZero, copyNearZero), widest, spareTheCopies},
        {"512 copies in the widest cell", withCopies(512, scatteredNearZero, copyNearZero), widest, spareTheCopies},
    };
    for (const auto& [name, cloud, options, isDeleted] : cases) {
        SCOPED_TRACE(name);
        points = cloud;
        buildAndOpen(options.lidar, options);
        deletePoints(isDeleted);
        ASSERT_EQ(rebuild(), VqCode::Success);
        EXPECT_EQ(stored(), without(isDeleted));

        const auto blocks = gridLevelsOf(StoredScan(path));
        for (std::size_t index = 0; index < blocks.size(); ++index) {
            for (std::size_t level = 0; level < blocks[index].size(); ++level) {
                const auto [count, cells, reached, whole] = blocks[index][level];
                // This holds at every level: the first C[i] points reach each cell that holds a
                // point. The count can exceed the cells once they are narrower than a millimetre,
                // where copies at one position share a cell.
                EXPECT_EQ(reached, cells) << "block " << index << ", level " << level;
                if (whole) {
                    EXPECT_EQ(count, cells) << "block " << index << ", level " << level;
                }
            }
        }
    }
}

TEST(ScanBuilder, RefusesACellWiderThanItsRecordsReachOrDeeperThanABlocksLevels) {
    const ScratchFolder folder;
    const ScanOptions widest{.lidar = true, .blockSize = 268'435.456};
    const VqBox scattered({0.5, 0.5, 0.5}, {65.5, 65.5, 65.5});
    // 512 copies just fill the three levels left after 28 splits by position, 8 * 8 * 8; the 4096
    // below would need a fourth.
    EXPECT_NO_THROW(buildScan(folder / "a.scan", withCopies(512, scattered, {50.123, 51.567, 52.891}), widest));
    EXPECT_NO_THROW(buildScan(folder / "a.scan", withCopies(1, scattered, {262.143, 1, 1}), widest));
    // Offsets are stored in 18 bits, so 262,143 mm is the farthest a point can lie from its cell's
    // minimum, and 262.144 m is one millimetre too far.
    EXPECT_THROW(buildScan(folder / "a.scan", withCopies(1, scattered, {262.144, 1, 1}), widest),
                 std::invalid_argument);
    // Below a millimetre the copies are dealt out, eight to a node, in levels beyond the 28 of their position.
    EXPECT_THROW(buildScan(folder / "a.scan", withCopies(4096, scattered, {50.123, 51.567, 52.891}), widest),
                 std::invalid_argument);
}

TEST_F(Rebuild, RemovesWhatAnEarlierSessionFlagged) {
    buildAndOpen(true);
    deletePoints(isFirstOrLowInLast);
    deleteBlock(0);
    // The flags are written to the file and the scan is opened anew, so the rebuild has to find
    // them in the file, not in the memory of the session that set them.
    ASSERT_TRUE(updateFlags());
    open();
    ASSERT_EQ(rebuild(), VqCode::Success);
    EXPECT_EQ(stored(), without(isFirstOrLowInLast));
    EXPECT_EQ(scan->getAllocatedMemory(), 0u);
}

TEST_F(Rebuild, SparesPointsThatOnlyLookDeleted) {
    buildAndOpen(true);
    deleteBlock(0);
    block(0).setRegionFlagInvalid(); // The index stays in the word.
    scan->deleteClassification(2);
    scan->restoreClassifications(); // The filtered bits stay in the points.
    EXPECT_EQ(rebuild(), VqInternalCode::NothingToRemove);
    EXPECT_TRUE(readFile(path) == original);
    EXPECT_THAT(filesLeft(), ElementsAre("site.scan"));

    // Class 3 is still deleted when the rebuild runs, so its points go, while those of class 2
    // stay in spite of their old filtered bits.
    scan->deleteClassification(3);
    ASSERT_EQ(rebuild(), VqCode::Success);
    EXPECT_EQ(stored(), without([](const ScanPoint& point) { return point.lidarClass == 3; }));
    EXPECT_FALSE(scan->getHasDeletedClassification());
    EXPECT_THAT(open().getLidarClassificationTypes(), ElementsAre(1, 2, 4, 5, 6));
}

TEST_F(Rebuild, CarriesEveryChunkButThePreview) {
    std::vector<std::uint8_t> image(25'000);
    // The pattern repeats after 251 bytes, an odd length, so a piece copied from a place that is
    // off by a power of two does not match.
    for (std::size_t index = 0; index < image.size(); ++index)
        image[index] = static_cast<std::uint8_t>(index % 251);
    buildAndOpen(true, {.minIntensity = -3,
                        .rangeImageWidth = 640,
                        .rangeImageHeight = 480,
                        .rangeImageAngles = {1, 2, 3, 4},
                        .opaqueChunks = {{9, {1, 2}}, {5, {3}}, {4, image}, {8, {}}}});
    const ScanInfo info{.texts = {L"site", L"", L"surveyor"}, .values = {1, 2, 3, 4, 5}};
    ASSERT_TRUE(VoxelTreeRunTime(nullptr).writeScanInfo(built.path, info)); // After the scan was loaded.
    const StoredScan before(path);

    deletePoints(isFirstOrLowInLast);
    ASSERT_EQ(rebuild(), VqCode::Success);
    const StoredScan after(path);
    EXPECT_THAT(after.chunkOrder, ElementsAre(2, 3, 1, 6, 7, 13, 4, 8, 9, 11, 10));
    for (const std::uint32_t id : {4, 6, 8, 9, 10, 11})
        EXPECT_TRUE(after.chunks.at(id) == before.chunks.at(id)) << "chunk " << id;
    EXPECT_EQ(after.chunks.at(7).substr(0, 4), before.chunks.at(7).substr(0, 4));
    // The first 112 bytes of the header and the 73 from offset 224 must stay as they were; the
    // bytes between them are not compared.
    EXPECT_EQ(readFile(path).substr(0, 112), original.substr(0, 112));
    EXPECT_EQ(readFile(path).substr(224, 73), original.substr(224, 73));
}

TEST_F(Rebuild, AddsNoChunkAndTurnsNoScanIntoLidar) {
    build({.umbrellaOctree = false, .segments = true, .omittedOtherInfoKeys = {101, 301}});
    // A slot begins with its chunk's id. Once it is changed to 12, no chunk 7 can be found, and
    // the rebuild must neither carry this one over nor make a new one.
    patch(built.chunks.at(7).slotOffset, std::uint32_t{12});
    open();
    deletePoints(isLow);
    ASSERT_EQ(rebuild(), VqCode::Success);
    EXPECT_THAT(StoredScan(path).chunkOrder, ElementsAre(2, 1, 6, 11));
    EXPECT_FALSE(open().isLidarData());
    EXPECT_EQ(scan->getMaxIntensity(), 255);
}

TEST_F(Rebuild, CarriesTimeStampsThatTheHeaderDoesNotAnnounce) {
    buildAndOpen(true);
    // With the flags at 0 the header tells of no time stamps, but their chunk is still in the file
    // and must reach the new one.
    patch(offsetof(OctreeFileHeader, octreeFlags), std::uint32_t{0});
    open();
    deletePoints(isFirstOrLowInLast);
    ASSERT_EQ(rebuild(), VqCode::Success);
    EXPECT_EQ(stored(), without(isFirstOrLowInLast));
}

TEST_F(Rebuild, LeavesAnEmptyScanAndABackupOfTheOldOne) {
    buildAndOpen(false);
    // An older backup must be replaced by a copy of this scan, not kept or added to.
    writeFile(backup, "an earlier backup");
    scan->setRegionIndex(deletedRegion);
    ASSERT_EQ(rebuild(true), VqCode::Success);
    EXPECT_TRUE(allRemoved);
    EXPECT_TRUE(readFile(backup) == original);
    EXPECT_THAT(stored(), IsEmpty());
    // A scan without points has no block to take bounds from; its cell is then a cube of 2 mm
    // about the origin.
    EXPECT_EQ(open().getSvoBounds(), VqBox({-0.001, -0.001, -0.001}, {0.001, 0.001, 0.001}));
    EXPECT_EQ(rebuild(), VqInternalCode::NothingToRemove);
}

TEST_F(Rebuild, RefusesAFileItCannotCopyWhole) {
    for (const std::uint32_t shortChunk : {3, 4, 6, 7, 11, 13}) {
        SCOPED_TRACE(shortChunk);
        buildAndOpen(true, {.opaqueChunks = {{4, {1, 2, 3}}}});
        const BuiltChunk& chunk = built.chunks.at(shortChunk);
        // Chunk 4 is opaque, so a size too small would pass unnoticed; its size is made one too
        // large instead.
        patch(chunk.slotOffset + At::slotSize, shortChunk == 4 ? chunk.size + 1 : chunk.size - 1);
        open();
        deleteBlock(2);
        expectRefused(VqCode::Failure);
    }

    buildAndOpen(true);
    deletePoints(isLow);
    fs::permissions(path, fs::perms::owner_read);
    expectRefused(VqCode::Failure);
    fs::permissions(path, fs::perms::owner_all);
    // Cut after the first leaf record of the last block, so the file opens but the rest of its
    // points cannot be read.
    fs::resize_file(path, built.blocks[2].leafOffset + 16);
    expectRefused(VqCode::FileContentUnusable);
    fs::remove(path);
    EXPECT_EQ(rebuild(), VqCode::FileNotAccessible);
}

TEST_F(Rebuild, RefusesABlockWhoseCellWouldMoveItsPoints) {
    // Near 1e15 neighbouring doubles are 0.125 apart, so millimetres added to such a minimum are
    // lost. NaN and infinity give no position at all.
    for (const double minimum : {1e15, std::numeric_limits<double>::quiet_NaN(), -HUGE_VAL}) {
        buildAndOpen(true);
        patch(built.blocks[1].recordOffset, minimum);
        open().setClassificationsDeleted({2});
        expectRefused(VqCode::TemporaryFilesNotWritten);
    }
}

TEST_F(Rebuild, AFailedReadIsNotTakenForTheEndOfABlock) {
    buildAndOpen(false);
    deletePoints(isLow);
    // One leaf record of the last block can still be read before the file ends. Taking that for
    // the whole block would drop the rest of its points in silence, so both block methods, called
    // directly here, must answer false.
    fs::resize_file(path, built.blocks[2].leafOffset + 16);
    VqMemoryMapFile file(built.path);
    ASSERT_TRUE(file.createFileHandle());
    VoxelContainerStatus status{};
    VoxelContainer::RebuiltBlock summary;
    EXPECT_FALSE(block(2).generateVoxelTempFiles(&file, L"a", toWide(temp.path().native()) + L'/', status, summary));
    EXPECT_FALSE(block(2).updatePersistentDeleteFlags(&file));
}

TEST_F(Rebuild, EachFailedWriteLeavesTheScanAndNothingElse) {
    buildAndOpen(true, {.opaqueChunks = {{4, {1, 2, 3}}}});
    deletePoints(isFirstOrLowInLast);
    int step = 0;
    for (;; ++step) {
        // Makes the write with this number fail. Later rounds fail later writes, until a rebuild
        // ends before reaching the number and so succeeds. The deletions in memory outlast a
        // failure, so no round has to flag them again.
        const FailingWrite failure(step);
        const auto result = rebuild(true);
        if (!failure.happened()) {
            ASSERT_EQ(result, VqCode::Success);
            break;
        }
        ASSERT_TRUE(result == VqCode::Failure || result == VqCode::TemporaryFilesNotWritten) << "write " << step;
        ASSERT_TRUE(readFile(path) == original) << "write " << step;
        // A backup may be there or not, but never half written. It is removed next, so that the
        // check of the remaining files can expect the scan alone.
        ASSERT_TRUE(!fs::exists(backup) || readFile(backup) == original) << "write " << step;
        fs::remove(backup);
        ASSERT_THAT(filesLeft(), ElementsAre("site.scan")) << "write " << step;
    }
    // Shows that the loop went through real writes; a hook that counted nothing would end it at
    // once.
    EXPECT_GT(step, 30);
    EXPECT_EQ(stored(), without(isFirstOrLowInLast));
}

// A flag pass that took the old file between its release and the rename would flag points in a file that is then
// replaced: its deletion would be lost although it answered true.
TEST_F(Rebuild, HoldsTheOldScanUntilTheNewOneHasTakenItsPlace) {
    buildAndOpen(true);
    deletePoints(isFirstOrLowInLast);
    VqMemoryMapFile old(built.path);
    ASSERT_TRUE(old.createFileHandleOnlyRead());
    // The identity tells the old file apart from the new one that later takes its path.
    const auto oldFile = old.identity();
    old.closeFileHandle();
    std::mutex probing;
    bool wasHeld = false;
    int stepsOnTheOldFile = 0;
    int stepsUnheld = 0;
    {
        // Runs at the writes of the rebuild, and the mutex lets it be called from several threads.
        // Once the path names the new file, the identity differs and the probe counts nothing.
        const WriteHook probe([&] {
            const std::scoped_lock lock(probing);
            VqMemoryMapFile other(built.path);
            if (other.createFileHandleOnlyRead() && other.identity() == oldFile) {
                ++stepsOnTheOldFile;
                // Getting the lock means that nobody held the file. That is expected before the
                // rebuild first takes it, so a free file is counted only after it was once seen
                // held.
                const bool taken = other.lockAgainstOthers();
                wasHeld = wasHeld || !taken;
                stepsUnheld += wasHeld && taken;
            }
            return true;
        });
        ASSERT_EQ(rebuild(true), VqCode::Success);
    }
    EXPECT_TRUE(wasHeld);
    EXPECT_GT(stepsOnTheOldFile, 30);
    EXPECT_EQ(stepsUnheld, 0);
    EXPECT_EQ(stored(), without(isFirstOrLowInLast));
}

TEST_F(Rebuild, AKillAtAnyWriteLeavesTheOldScanOrTheNewOne) {
    const NoWorkerThreads forkable(1);
    buildAndOpen(true);
    deletePoints(isFirstOrLowInLast);
    int step = 0;
    for (; killedAtWrite(step, [&] { rebuild(true); }); ++step) {
        // The original is expected after each kill, so the new file may take its place only after
        // the last write. The round without a kill lets the child finish, and its result is what
        // stored() reads in the end.
        ASSERT_TRUE(readFile(path) == original) << "write " << step;
        ASSERT_TRUE(!fs::exists(backup) || readFile(backup) == original) << "write " << step;
    }
    EXPECT_GT(step, 30);
    EXPECT_EQ(stored(), without(isFirstOrLowInLast));
}

TEST_F(Rebuild, EachRebuildRemovesWhatKilledOnesLeft) {
    const NoWorkerThreads forkable(1);
    buildAndOpen(true);
    deletePoints(isFirstOrLowInLast);
    std::vector<std::string> leftByKill;
    int killsThatLeftAStagedFile = 0;
    int step = 0;
    for (; killedAtWrite(step, [&] { rebuild(true); }); ++step) {
        const std::vector<std::string> left = leftovers();
        // This rebuild was killed as well, yet it must already have removed what the one before it
        // left. The check also needs the names to differ from run to run.
        for (const std::string& name : leftByKill)
            ASSERT_THAT(left, Not(Contains(name))) << "write " << step;
        // Even a kill before the first write leaves something, so files are created before
        // anything is written to them.
        ASSERT_THAT(left, Not(IsEmpty())) << "write " << step;
        killsThatLeftAStagedFile +=
            std::ranges::any_of(left, [](const std::string& name) { return name.starts_with(".staged-"); });
        leftByKill = left;
    }
    EXPECT_GT(step, 30);
    EXPECT_GT(killsThatLeftAStagedFile, 0);
    EXPECT_THAT(leftovers(), IsEmpty());
    EXPECT_EQ(stored(), without(isFirstOrLowInLast));
}

TEST_F(Rebuild, SparesTheFilesOfARebuildThatStillRunsElsewhere) {
    const NoWorkerThreads forkable(1);
    buildAndOpen(true);
    VoxelTreeRunTime later(nullptr);
    // Loaded before anything is deleted, so this instance has no points to remove. Its rebuild
    // leaves the scan as it is, and still clears up files that belong to no running rebuild.
    ASSERT_EQ(later.loadFromMedium(built.path), VqCode::Success);
    const auto rebuildLater = [&] {
        bool none = false;
        return later.removeDeletedPoints(none, false);
    };
    deletePoints(isFirstOrLowInLast);

    int pausesBesideAStagedFile = 0;
    int step = 0;
    for (;; ++step) {
        PausedAtWrite running(step, [&] { rebuild(true); });
        if (!running)
            break;
        const std::vector<std::string> held = leftovers();
        ASSERT_THAT(held, Not(IsEmpty())) << "write " << step;
        pausesBesideAStagedFile +=
            std::ranges::any_of(held, [](const std::string& name) { return name.starts_with(".staged-"); });
        // The paused child is alive and its files are in use, so the other rebuild must leave
        // them; after the kill below, the same call has to remove them.
        ASSERT_EQ(rebuildLater(), VqInternalCode::NothingToRemove);
        ASSERT_THAT(leftovers(), UnorderedElementsAreArray(held)) << "write " << step;

        running.kill();
        ASSERT_EQ(rebuildLater(), VqInternalCode::NothingToRemove);
        ASSERT_THAT(leftovers(), IsEmpty()) << "write " << step;
    }
    EXPECT_GT(step, 30);
    EXPECT_GT(pausesBesideAStagedFile, 0);
}

} // namespace
