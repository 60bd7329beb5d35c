#pragma once

#include <support/host.h>
#include <support/matchers.h>
#include <vistrane/access/data_factory.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace access_test {

using namespace support;
using enum PointDensityControlType;
using enum PointSourceType;
using Has = VqIPointCloudData::HasResult;
using Factory = PointCloudDataFactory;
using Points = std::unique_ptr<VqIPointCloudData>;

inline constexpr std::uint64_t noLimit = std::numeric_limits<std::uint64_t>::max();

/// Request bits by their values: 1 normal, 2 LiDAR class, 4 primitive class, 8 colour, 16 intensity, 32 time stamp,
/// 64 segment.
RequireType requiring(unsigned bits);
inline constexpr unsigned allBits = 127;

/// A point as a query from disk should deliver it, worked out from what the scan was built of.
struct Expected {
    const VoxelContainer* block = nullptr;
    std::size_t record = 0;
    VqVector3d position;
    VqVector3d normal;
    VqVector4ub color;
    int intensity = 0;
    int lidarClass = 0;
    int primitiveClass = 0;
    int segment = 0;
    double timeStamp = 0;
};
using Condition = std::function<bool(const Expected&)>;

/// Whether `data` has these points in this order, and exactly the attributes of `bits` for them.
testing::AssertionResult holds(const VqIPointCloudData& data, const std::vector<Expected>& expected, unsigned bits);

/// Null, and a failed test, unless the query succeeds.
template <class Option>
Points fetch(const Option& option) {
    VqIPointCloudData* data = nullptr;
    EXPECT_EQ(Factory::generatePointCloudData(data, option), VqCode::Success);
    return Points(data);
}

/// The code of a query that must leave its result alone.
template <class Option>
VqCode refusal(const Option& option) {
    int sentinel = 0;
    auto* const before = reinterpret_cast<VqIPointCloudData*>(&sentinel);
    VqIPointCloudData* data = before;
    const VqCode code = Factory::generatePointCloudData(data, option);
    EXPECT_EQ(data, before);
    return code;
}

template <class Option>
std::uint64_t countOf(const Option& option) {
    std::uint64_t count = noLimit;
    EXPECT_TRUE(Factory::getPointDataCount(option, count));
    return count;
}

class Queries : public testing::Test {
protected:
    VoxelTreeRunTime& add(const std::vector<ScanPoint>& points, const ScanOptions& options);
    /// A turned and enlarged terrestrial scan with every attribute, whose segments are slices along its x axis, and a
    /// turned and shrunk LiDAR scan without segments. They overlap around (3, 3, 1) and have blocks of several sizes.
    void addTwoScans();

    /// Of all scans that were added, unthinned.
    DataFactoryDetailOption query(unsigned bits = 0) const;
    std::vector<Expected> pointsWhere(const Condition& condition) const;
    /// Cuts a scan's file so that only its first `size` bytes remain.
    static void cutFile(const VoxelTreeRunTime& scan, std::uint64_t size);
    static void removeFile(const VoxelTreeRunTime& scan);

    Host host;
    std::vector<const VoxelTreeRunTime*> scans;
    std::vector<Expected> everyPoint;
};

} // namespace access_test
