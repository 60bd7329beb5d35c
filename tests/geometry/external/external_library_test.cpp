/*
 * Links a substitute library beside the running executable and follows, through that library's
 * event log, when external counterparts are created and deleted. One lookup comes before the link
 * exists, and the log is read after the entities are gone.
 */
#include <vistrane/geometry/external_library.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane_impl.h>

#include <gtest/gtest.h>

#include <filesystem>

TEST(ExternalLibrary, IsFoundOnceInstalledAndItsCounterpartsLiveUntilTheirEntityChanges) {
    const auto installed = std::filesystem::read_symlink("/proc/self/exe").replace_filename("libxogex229.so");
    std::filesystem::remove(installed);
    EXPECT_EQ(XoGeImpPlanarEnt().externalEntity(), nullptr);
    std::filesystem::create_symlink(STAND_IN_FILE, installed);

    {
        XoGeImpPlanarEnt plane;
        const void* counterpart = plane.externalEntity();
        EXPECT_EQ(plane.externalEntity(), counterpart);
        plane.translateBy({1, 0, 0});
        EXPECT_NE(plane.externalEntity(), counterpart);

        XoGeImpLinearEnt3d line;
        line.externalEntity();
        XoGeImpLinearEnt3d(line).reverseDirection();
        line.setInterval({0, 1}, true);
        EXPECT_EQ(XoGeImpPosition3d(0, 0, 0).externalEntity(), nullptr);
    }
    const auto events = reinterpret_cast<const char* (*)()>(getExternalProc("standInEvents"));
    ASSERT_NE(events, nullptr);
    // Surface 1 goes with translateBy, surface 2 with the plane itself; the single -curve3 shows
    // that the reversed copy deleted nothing of its source.
    EXPECT_STREQ(events(), "+surface1 -surface1 +surface2 +curve3 -curve3 -surface2 ");
}
