/*
 * Adds synthetic scans to a host, deletes their points by box and works out what a scan file
 * should then hold. The flow is `add`, `deleteBox`, then a project call made by the test. `stored`
 * reads the result back from the file, to be compared with `flaggedIn` or `without`, which work on
 * `points` alone.
 */
#pragma once

#include <support/scan_reader.h>
#include <tests/project/fixtures.h>
#include <vistrane/edit/tools/multi_plane_select.h>

/// A project with rows of points along x that use every stored bit, and a host's ways to delete them.
struct DeletionScene {
    explicit DeletionScene(const std::array<int, 3>& counts, double spacing = 0.5,
                           Graphics graphics = Graphics::Without)
        : host(graphics), points(gridPoints({0.1, 0.1, 0.1}, counts, spacing)) {
        // 7919 is odd, so values repeat only after 32768 points; index 5 gets 39595 % 32768 =
        // 6827.
        for (std::size_t index = 0; index < points.size(); ++index)
            points[index].spareBits = static_cast<std::uint16_t>(index * 7919 % 32768);
    }

    VoxelTreeRunTime& add(ScanOptions options = {}) {
        options.segments = options.timeStamps = true;
        return host.addScan(points, options);
    }

    /// For a box of the global frame, on all scans.
    std::unique_ptr<MultiPlaneSelect> select(const VqBox& box) {
        auto tool = std::make_unique<MultiPlaneSelect>(&host, alPointSelect::adding, VqOrientedBoundingBox(box));
        // Scans added after this call are not in the tool.
        for (VoxelTreeRunTime* scan : project.getAllScans())
            tool->addTree(scan);
        return tool;
    }

    void applyEdits(const alPointSelectionManager::SelectionEffectOptions& options = {true, true, true, true}) {
        host.editing().applySelectionEffect(project, nullptr, nullptr, options);
    }

    void deleteBox(const VqBox& box) {
        // The temporary tool dies at the end of this statement, before the edits are applied.
        host.editing().addSelectionNode(select(box).get(), TreeOperation::Union, DELETION_LAYER, nullptr);
        applyEdits();
    }

    PointDeletionManager& deletion() { return *host.editing().getPointDeleteRegionManager(); }

    static std::string pathOf(const VoxelTreeRunTime& scan) { return toUtf8(scan.getFileName()); }
    static auto stored(const VoxelTreeRunTime& scan) { return asMultiset(StoredScan(pathOf(scan)).points); }

    // The box is in the frame of `points`, not the global one that `deleteBox` takes.
    auto flaggedIn(const VqBox& box) const {
        std::vector<ScanPoint> marked = points;
        for (ScanPoint& point : marked)
            point.deleted = box.contains(point.position);
        return asMultiset(marked);
    }
    auto without(const VqBox& box) const {
        std::vector<ScanPoint> left = points;
        std::erase_if(left, [&](const ScanPoint& point) { return box.contains(point.position); });
        return asMultiset(left);
    }

    // Declared before `project`, which is bound to what it returns.
    Host host;
    PointCloudProject& project = host.project();
    std::vector<ScanPoint> points;
};
