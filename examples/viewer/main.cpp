// The smallest good host of the engine. To learn how one is built, read viewer.cpp.

#include "demo_scan.h"
#include "viewer.h"
#include "window.h"

#include <support/offscreen_context.h>
#include <support/scratch_folder.h>
#include <vistrane/effects/screenshot.h>
#include <vistrane/platform/text/string.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The window, the off-screen context, the viewer and the captured picture all take this size, so a
// screenshot covers the whole frame.
constexpr int width = 1280;
constexpr int height = 800;

constexpr char usage[] = R"(usage: viewer [--screenshot FILE.jpg] [SCAN...]

Shows the scans, or without any a demo scan.

In the window, drag to orbit, turn the wheel to zoom, click to print a point's
coordinates, and press Escape to leave.

  --screenshot FILE.jpg  draw off-screen into this file instead; without a
                         display, screenshot.jpg is written
  --help                 show this text
)";

struct Options {
    bool help = false;
    // Empty means that none was asked for; `parse` rejects an empty name, so the two cannot be
    // confused.
    std::string screenshot;
    std::vector<std::string> scans;
};

// Options and scans may be mixed: `a.scan --screenshot p.jpg b.scan` gives two scans and the
// picture p.jpg. If `--screenshot` comes twice, the last name counts.
Options parse(const std::vector<std::string>& arguments) {
    Options options;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == "--help" || *argument == "-h") {
            options.help = true;
        } else if (*argument == "--screenshot") {
            // Steps onto the file name, which the loop then passes over, so it is not taken for a
            // scan. The test for the end must come before the name is read.
            ++argument;
            if (argument == arguments.end() || argument->empty())
                throw std::invalid_argument("--screenshot needs a file name");
            options.screenshot = *argument;
        } else if (argument->starts_with('-')) {
            throw std::invalid_argument("unknown option " + *argument);
        } else {
            options.scans.push_back(*argument);
        }
    }
    return options;
}

void openScans(Viewer& viewer, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const VoxelTreeRunTime& scan = viewer.open(path);
        std::cout << std::filesystem::path(path).filename().string() << ": " << scan.getTotalAmountOfPoints()
                  << " points in " << scan.getAmountOfVoxelContainers() << " blocks\n"
                  << std::flush;
    }
    // Framing waits until every scan is open, so that the camera's distance suits their common
    // bounds.
    viewer.frameProject();
}

/// `viewer --screenshot *.scan` takes the first scan for the picture's name, and must not write over it.
void refuseToOverwriteScan(const std::string& path) {
    const VqCode verdict = VoxelTreeRunTime(nullptr).checkFileFormat(toWide(path));
    // Scans of versions that cannot be loaded are still somebody's data, so they are refused along
    // with the loadable ones.
    if (isLoadable(verdict) || verdict == VqCode::UnsupportedOlderVersion || verdict == VqCode::NewerMajorVersion)
        throw std::runtime_error(path + ": this is a scan, which a screenshot may not replace");
}

void writeScreenshot(Viewer& viewer, const std::string& path) {
    // The first frame asks for the points, and the second shows them.
    viewer.drawFrame();
    // A frame counts as complete only if the worker was idle when it began, so loading has to end
    // before the second frame.
    viewer.finishPointLoading();
    viewer.drawFrame();
    if (!viewer.isFrameComplete())
        throw std::runtime_error("some points cannot be read");

    Screenshot screenshot;
    if (!screenshot.capture(width, height, 0, 0))
        throw std::runtime_error("the picture cannot be read back");
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(screenshot.getJPEGData()), screenshot.getJPEGSize());
    // Closing writes out what is still buffered, so the test below also catches a disk that fills
    // up at the last moment, as well as a file that never opened.
    file.close();
    if (!file)
        throw std::runtime_error(path + ": the file cannot be written");
    std::cout << "wrote " << path << '\n';
}

// Takes a copy of the options, because the demo scan's path is added to the list.
void show(Options options) {
    // Declared before any viewer, so the folder outlives the worker that streams points from the
    // scan in it.
    std::optional<support::ScratchFolder> demoFolder;
    if (options.scans.empty())
        buildDemoScan(options.scans.emplace_back(demoFolder.emplace() / "demo.scan"));

    // The window is null both when a picture was asked for and when there is no display; either
    // way the off-screen path below takes over.
    if (const auto window = options.screenshot.empty() ? Window::open(width, height) : nullptr) {
        // Declared after the window, the viewer is destroyed first, while its OpenGL context still
        // exists. The same order holds for the off-screen context below.
        Viewer viewer(width, height);
        openScans(viewer, options.scans);
        window->run(viewer);
        return;
    }

    const std::string path = options.screenshot.empty() ? "screenshot.jpg" : options.screenshot;
    // Comes before the scans are opened, so a refusal costs no loading. The default name is
    // checked too.
    refuseToOverwriteScan(path);
    const support::OffscreenContext context(width, height);
    Viewer viewer(width, height);
    openScans(viewer, options.scans);
    writeScreenshot(viewer, path);
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse({argv + 1, argv + argc});
        if (options.help)
            std::cout << usage;
        else
            show(options);
        return 0;
    } catch (const std::invalid_argument& error) {
        // `std::invalid_argument` is itself a `std::exception`, so it must be caught first to get
        // its own hint and exit code.
        std::cerr << "viewer: " << error.what() << "; try --help\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "viewer: " << error.what() << '\n';
        return 1;
    }
}
