// Runs the example viewer as a user does.

#include <support/file_bytes.h>
#include <support/picture.h>
#include <support/scan_builder.h>
#include <support/scratch_folder.h>

#include <gmock/gmock.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>

using namespace support;
using namespace testing;

namespace {

// Far enough out that single precision fails: floats near 4,000,000 lie 0.25 apart, while the
// wall's points lie 0.01 apart, so a viewer that rounds world positions to float would merge whole
// columns or rows of them.
const VqVector3d farAway(500'000, 4'000'000, 300);

// The order of the members matters, since FieldsAre matches them by position: status, out, err.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

struct Viewer : Test {
    std::string read(const std::string& name) const { return readFile(folder / name); }

    Picture picture(const std::string& name) const {
        const std::string bytes = read(name);
        return decodeJpeg(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }

    /// In the scratch folder, and without a display.
    Outcome run(const std::string& command) const {
        // The variables are unset outside the command, so xvfb-run can still set a DISPLAY of its
        // own for the program it starts.
        const std::string line = "cd '" + folder.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + command;
        // The redirections are relative to the folder entered by cd, which is where read() looks.
        // The next run overwrites both files, so an Outcome keeps copies of their text.
        const int status = std::system((line + " >out 2>err").c_str());
        // std::system gives a wait status, not an exit code. A shell that was ended by a signal
        // yields -1, which no expected status equals.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read("out"), read("err")};
    }
    // The arguments stay unquoted so that the shell splits them: "--screenshot wall.jpg wall.scan"
    // arrives as three.
    Outcome runViewer(const std::string& arguments) const { return run("'" VIEWER "' " + arguments); }

    /// A far-away wall that faces south: red in its upper western quarter, else green.
    void buildWall(const std::string& name, bool lidar = false) const {
        // 400 x 1 x 400 gives the 160000 points that the viewer has to report, on a square 4 wide
        // and 4 high with its lower western corner at the origin.
        std::vector<ScanPoint> points = gridPoints({}, {400, 1, 400}, 0.01);
        for (ScanPoint& point : points) {
            const bool red = point.position.x < 2 && point.position.z > 2;
            point.color = {static_cast<std::uint8_t>(red ? 255 : 0), static_cast<std::uint8_t>(red ? 0 : 255), 0};
        }
        buildScan(folder / name, points, {.lidar = lidar, .hasNormals = false, .translation = farAway});
    }

    ScratchFolder folder;
};

/// The share of the pixels around (x, y), given as fractions from the lower left, in which one channel stands out.
double shareOf(int channel, const Picture& picture, double x, double y) {
    // The square is 40 x 40 pixels, 1600 in all, which is also 4 * reach * reach. It isn't
    // clamped, so its centre has to lie at least 20 pixels from the picture's edges.
    constexpr int reach = 20;
    int count = 0;
    for (int dy = -reach; dy < reach; ++dy) {
        for (int dx = -reach; dx < reach; ++dx) {
            const Rgba& pixel =
                picture.at(static_cast<int>(x * picture.width) + dx, static_cast<int>(y * picture.height) + dy);
            // A channel has to beat the stronger of the other two by more than 30, so greys and
            // slight JPEG colour errors don't count. For red, (200, 150, 0) counts because 200 >
            // 180, and (170, 150, 0) doesn't.
            count += pixel[channel] > 30 + std::max(pixel[(channel + 1) % 3], pixel[(channel + 2) % 3]);
        }
    }
    return count / (4.0 * reach * reach);
}

constexpr int red = 0, green = 1, blue = 2;

TEST_F(Viewer, DrawsAFarAwayScanUprightAndUnmirrored) {
    for (const bool lidar : {false, true}) {
        buildWall("wall.scan", lidar);
        EXPECT_THAT(runViewer("--screenshot wall.jpg wall.scan"),
                    FieldsAre(0, MatchesRegex("wall.scan: 160000 points in [0-9]+ blocks\nwrote wall.jpg\n"), ""));
        const Picture wall = picture("wall.jpg");
        ASSERT_GT(wall.width, 0);
        // Red belongs in the upper left only. A mirrored picture would show it at (0.6, 0.7), and
        // one that is upside down at (0.4, 0.3).
        EXPECT_GT(shareOf(red, wall, 0.4, 0.7), 0.9);
        EXPECT_GT(shareOf(green, wall, 0.6, 0.7), 0.9);
        EXPECT_GT(shareOf(green, wall, 0.4, 0.3), 0.9);
        EXPECT_EQ(shareOf(green, wall, 0.05, 0.5), 0);
        EXPECT_LT(shareOf(green, wall, 0.6, 0.03), 0.5) << "the foot of the wall is in the picture";
    }
}

TEST_F(Viewer, LeavesTheBackgroundBetweenPointsAlone) {
    std::vector<ScanPoint> white(20'000);
    // Only the positions are taken over, so the points keep the colour of a default ScanPoint.
    for (std::size_t index = 0; const ScanPoint& point : randomPoints(white.size(), VqBox({0, 0, 0}, {8, 4, 4})))
        white[index++].position = point.position;
    buildScan(folder / "dust.scan", white, {.hasNormals = false});
    ASSERT_EQ(runViewer("--screenshot dust.jpg dust.scan").status, 0);
    // The sum leaves room for JPEG noise: (5, 6, 7) adds up to 18 and still counts as black.
    const auto isBlack = [](const Rgba& pixel) { return pixel[0] + pixel[1] + pixel[2] < 20; };
    EXPECT_EQ(std::ranges::count_if(picture("dust.jpg").pixels, isBlack), 0);
}

TEST_F(Viewer, WritesAPictureOfTheDemoWithoutArgumentsOrDisplay) {
    EXPECT_THAT(runViewer(""),
                FieldsAre(0, MatchesRegex("demo.scan: [0-9]{7} points in [0-9]+ blocks\nwrote screenshot.jpg\n"), ""));
    const Picture demo = picture("screenshot.jpg");
    ASSERT_GT(demo.width, 0);
    EXPECT_GT(shareOf(blue, demo, 0.5, 0.15), 0.5) << "the sea";
}

TEST_F(Viewer, SaysInOneLineWhatWentWrong) {
    buildWall("wall.scan");
    writeFile(folder / "text.scan", std::string(200'000, 'x'));
    const std::string scan = read("wall.scan");
    writeFile(folder / "cut.scan", scan.substr(0, scan.size() / 2));
    // Each pair holds the arguments and a pattern for what follows "viewer: ". The pattern has to
    // match the whole of the error output, not a part of it.
    const std::pair<std::string, std::string> cases[] = {
        {"missing.scan", "missing.scan: no such file"},
        {"wall.scan text.scan", "text.scan: .*not a scan.*"},
        {"cut.scan", "cut.scan: .*damaged"},
        {"wall.scan wall.scan", "wall.scan: .*already open"},
        {"--screenshot nowhere/a.jpg wall.scan", "nowhere/a.jpg: .*cannot be written"},
        {"--screenshot wall.scan", "wall.scan: this is a scan.*"},
    };
    for (const auto& [arguments, message] : cases) {
        const Outcome outcome = runViewer(arguments);
        EXPECT_THAT(outcome, FieldsAre(1, _, MatchesRegex("viewer: " + message + "\n")));
        // Counted separately because ".*" in a pattern may match a line break as well.
        EXPECT_EQ(std::ranges::count(outcome.err, '\n'), 1);
    }
    // The last case names the scan as the picture to write, so its bytes must be unchanged.
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole file.
    EXPECT_TRUE(read("wall.scan") == scan);

    EXPECT_THAT(runViewer("--help"), FieldsAre(0, StartsWith("usage: viewer"), ""));
    // Wrong usage ends with 2, while the failures above, which concern files, end with 1.
    EXPECT_THAT(runViewer("--screenshot"), FieldsAre(2, "", HasSubstr("--help")));
    EXPECT_THAT(runViewer("--what"), FieldsAre(2, "", HasSubstr("--what")));
}

TEST_F(Viewer, PicksZoomsAndOrbitsInAWindow) {
    buildWall("wall.scan");
    const Outcome outcome = run("xvfb-run --auto-servernum --server-args='-screen 0 1400x900x24' '" DRIVE_WINDOW
                                "' '" VIEWER "' wall.scan");
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;

    // The pixel is left of the middle and above it. Zooming in brings its point nearer to the wall's centre, and
    // orbiting towards the wall's front does so once more.
    std::istringstream lines(outcome.out);
    // The wall is 4 wide with its centre at x = 2, so no point of it lies further west of the
    // centre than 2.
    double westOfCentre = 2;
    for (int click = 0; click < 3; ++click) {
        std::string word;
        VqVector3d point;
        // Each click gives one line: two words, which are skipped, and then the picked point in
        // world coordinates.
        ASSERT_TRUE(lines >> word >> word >> point.x >> point.y >> point.z) << outcome.out;
        point -= farAway;
        EXPECT_EQ(point.y, 0);
        EXPECT_GT(point.z, 2);
        // The distance has to shrink with each click but stay above 0. If the first pick has x =
        // 1.2, the bound becomes 0.8 and the next x must lie between 1.2 and 2.
        EXPECT_THAT(2 - point.x, AllOf(Gt(0), Lt(westOfCentre))) << outcome.out;
        westOfCentre = 2 - point.x;
    }
}

} // namespace
