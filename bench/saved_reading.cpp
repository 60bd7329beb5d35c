/*
 * Compares reading an editing state made of one tag with 80,000 attributes to reading ordinary
 * regions of about the same size, so a cost that grows faster than the number of attributes shows
 * up in the ratio. The size of the first document sets the target for the second, which a host
 * saves. The first has to be refused and the second read before either is timed.
 */
#include <bench/comparison.h>
#include <support/host.h>
#include <support/saved_state.h>
#include <vistrane/edit/layer.h>
#include <vistrane/edit/tools/sphere_select.h>
#include <vistrane/state/editing_elements.h>

#include <string>

namespace {

using namespace Calvenor::Vistrane::Engine;

constexpr int regionCount = 8;

std::string savedState(support::Host& host) {
    CvqpPointCloudSegmentList element;
    host.editing().onSave(&element);
    return support::toXml(element);
}

/// Commits `count` small balls in turn to the regions, each ball beside the one before.
void addBalls(support::Host& host, int first, int count) {
    // Ball 9 lies at (4.5, 1, 1) and joins region 2. The regions take turns from 1 to 8.
    for (int i = first; i < first + count; ++i) {
        alSphereSelect ball(&host, 0, {{{i * 0.5, (i % 7) * 0.5, 1.0}, 0.75}});
        host.editing()
            .getPointRegionManager()
            ->getLayerByValue(1 + i % regionCount)
            ->addToLayer(&ball, OperationTreeNode::OperationFlag::Union);
    }
}

/// A user's regions of small balls, saved in at least `size` bytes.
std::string ordinaryState(std::size_t size) {
    support::Host host;
    for (int value = 1; value <= regionCount; ++value) {
        auto* region = new alLayer;
        region->setLayerIndex(value);
        host.editing().getPointRegionManager()->addLayer(region);
    }
    constexpr int sample = 64;
    addBalls(host, 0, sample);
    const std::size_t sampleSize = savedState(host).size();
    // The division rounds down, and the sample already added covers the remainder: if it took
    // 10,000 bytes, a target of 1,055,000 would add 105 x 64 = 6,720 more balls.
    addBalls(host, sample, static_cast<int>(size / sampleSize * sample));
    return savedState(host);
}

/// An editing state whose one region has `count` attributes besides its own.
std::string oneElementOfManyAttributes(int count) {
    std::string xml = "<PointCloudSegmentList><RegionManager><Layer";
    for (int i = 0; i < count; ++i)
        xml += " a" + std::to_string(i) + "=\"" + std::to_string(i % 1000) + "\"";
    return xml + "/></RegionManager></PointCloudSegmentList>";
}

} // namespace

VISTRANE_BENCHMARK(ReadingManyAttributes) {
    // An attribute takes five fixed characters plus the digits of its number and of its value,
    // which comes to about 1.02 million bytes for all of them.
    const std::string attributes = oneElementOfManyAttributes(80'000);
    const std::string regions = ordinaryState(attributes.size());
    bench::require(attributes.size() > 1'000'000 && attributes.size() < 1'100'000, "a document of about 1 MB");
    bench::require(!support::readEditingState(attributes), "a tag of more attributes than any record is refused");
    bench::require(support::readEditingState(regions).has_value(), "the regions read");
    const auto [engine, baseline] =
        bench::timeBoth([&] { support::readEditingState(attributes); }, [&] { support::readEditingState(regions); });
    bench::expectCostAtMost("read 1 MB of one element with 80,000 attributes / of ordinary regions", engine, baseline,
                            2.0);
}
