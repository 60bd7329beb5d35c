/*
 * Reports the size of the current selections as analytics events. `writeSelectionAnalyticsInfo`
 * sends one event for the deletion tree together with the live clip stack, then one for each user
 * region. For each tree, `describeTree` gathers volume counts per filter, and `describeCounts`
 * reduces them to least, greatest and mean.
 */
#include <vistrane/edit/clip_node.h>
#include <vistrane/edit/selection_manager.h>
#include <vistrane/platform/services/analytics.h>
#include <vistrane/platform/text/numbers.h>

#include <algorithm>
#include <numeric>

// The measure of a selection is the number of its triangle selection volumes.

namespace Calvenor::Vistrane::Engine {
namespace {

using Properties = VqAnalyticsBase::Properties;

std::size_t volumeCount(const PointClipManager* clipStack) {
    if (!clipStack)
        return 0;
    std::size_t count = 0;
    for (const PointClipNode* node : clipStack->getClipNodes())
        for (const PointClipNode::SpatialFilter& entry : node->getSpatialFilters())
            count += entry.volume->getTriangleSelectionVolumes().size();
    return count;
}

/// `counts` is not empty.
void describeCounts(Properties& properties, const std::string& prefix, const std::vector<std::size_t>& counts) {
    // An empty list has no least or greatest value, and the mean below would divide by zero.
    const auto [least, most] = std::ranges::minmax(counts);
    // The 0.0 makes the sum a double; a plain 0 would add up in int.
    const double sum = std::accumulate(counts.begin(), counts.end(), 0.0);
    properties[prefix + "MinVal"] = std::to_string(least);
    properties[prefix + "MaxVal"] = std::to_string(most);
    properties[prefix + "MeanVal"] = formatFixed(sum / static_cast<double>(counts.size()));
}

/// The keys begin with `prefix`: "delTreePointCount", "delTreeMinVal", "delClipStackMeanVal" and so on.
Properties describeTree(const std::string& prefix, const OperationTree& tree) {
    std::vector<std::size_t> toolVolumes;
    std::vector<std::size_t> clipVolumes;
    for (const EngineSpatialFilter* filter : tree.getFilters()) {
        if (filter->hasTriangleSelectionVolume())
            toolVolumes.push_back(filter->getTriangleSelectionVolume().size());
        // Every filter adds an entry here, with 0 for one without a clip manager, but only those
        // with triangle volumes add one above. Of three filters, two with volumes, the tree
        // figures cover 2 and the clip figures 3.
        clipVolumes.push_back(filter->hasClipManager() ? volumeCount(filter->getClipManager()) : 0);
    }

    Properties properties{{prefix + "TreePointCount", std::to_string(toolVolumes.size())}};
    // Without any triangle volumes the clip figures are left out too, and only the zero count is
    // sent.
    if (!toolVolumes.empty()) {
        describeCounts(properties, prefix + "Tree", toolVolumes);
        describeCounts(properties, prefix + "ClipStack", clipVolumes);
    }
    return properties;
}

void send(const char* event, const Properties& properties) {
    getAnalyticsInstance()->recordEvent(event, "waypoint", {}, properties, {});
}

} // namespace

void alPointSelectionManager::writeSelectionAnalyticsInfo() const {
    Properties overall = describeTree("del", *m_deletion.getImpOperationTree());
    // Counts the manager's own clip stack, whereas the "delClipStack" keys describe the clip
    // managers held by the deletion tree's filters.
    overall["clipStackCount"] = std::to_string(volumeCount(&m_clipStack));
    overall["regionCount"] = std::to_string(m_regions.getNumUserRegions());
    send("selectionStats", overall);

    // Positions start at 0, unlike the layer values, which `listedOrAllRegions` numbers from 1:
    // two regions are reported as 0 and 1.
    for (int position = 0; position < m_regions.getNumUserRegions(); ++position) {
        Properties region = describeTree("reg", *m_regions.getLayerAt(position)->getOperationTree());
        region["regionIndex"] = std::to_string(position);
        send("regionStats", region);
    }
}

} // namespace Calvenor::Vistrane::Engine
