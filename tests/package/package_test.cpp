/*
 * Installs the package into a scratch folder, builds a separate host project against that prefix
 * alone, and compares the points the host prints with the grid written to the scan.
 */
#include <support/scan_builder.h>
#include <support/scratch_folder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace support;

namespace {

TEST(Package, IsAllThatTheReadmesHostNeeds) {
    const ScratchFolder folder;
    const VqVector3d origin(500'000, 4'000'000, 300);
    buildScan(folder / "grid.scan", gridPoints({}, {10, 10, 3}, 0.5), {.translation = origin});

    // Every step runs in its own shell, hence the repeated cd, and needs what the step before it
    // produced.
    for (const char* step : {
             "'" CMAKE "' --install '" BUILD_FOLDER "' --prefix \"$PWD/prefix\" >install.log",
             "'" CMAKE "' -S '" HOST_PROJECT "' -B host -G '" GENERATOR "' -DCMAKE_PREFIX_PATH=\"$PWD/prefix\""
             " -DCMAKE_CXX_COMPILER='" COMPILER "'",
             "'" CMAKE "' --build host",
             "host/host grid.scan >points.txt",
         })
        ASSERT_EQ(std::system(("cd '" + folder.path().string() + "' && " + step).c_str()), 0) << step;

    std::ifstream printed(folder / "points.txt");
    VqBox bounds;
    int count = 0;
    for (VqVector3d point; printed >> point.x >> point.y >> point.z; ++count)
        bounds.updateBounds(point - origin);
    EXPECT_EQ(count, 300);
    // Ten points at 0.5 span 9 * 0.5 = 4.5, three span 1.
    EXPECT_EQ(bounds, VqBox({0, 0, 0}, {4.5, 4.5, 1}));
}

} // namespace
