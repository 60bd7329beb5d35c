/*
 * Combines the tests common to the selection tools with a volume test, and manages a volume held
 * in an original and a current form. Tests read the current form. Setting a volume or converting
 * it to another system renews both forms, whereas an offset remakes only the current one from the
 * original.
 */
#include <vistrane/edit/tools/volume_select.h>

#include <vistrane/edit/tools/system_conversion.h>
#include <vistrane/edit/tools/transformed_volume.h>

namespace Calvenor::Vistrane::Engine {

// A box that fails the common tests is turned away before the volume is asked. Otherwise both
// answers are combined.
FilterResult VolumeSelect::checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const {
    const FilterResult common = checkScanCommonTests(box, scan);
    return common == FilterResult::Outside ? common : intersectionOf(common, checkVolume(box));
}

FilterResult VolumeSelect::checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const {
    const FilterResult common = checkVoxelContainerCommonTests(box, container);
    return common == FilterResult::Outside ? common : intersectionOf(common, checkVolume(box));
}

FilterResult VolumeSelect::checkPoint(const VqVector3d& point, const VoxelContainer* container,
                                      bool skipCommonChecks) const {
    // A caller that skips the common checks gets the answer of the volume alone.
    if (!skipCommonChecks && checkPointCommonTests(point, container) == FilterResult::Outside)
        return FilterResult::Outside;
    return insideIf(volumeContains(point));
}

// Asks only the volume, not the common tests.
bool VolumeSelect::intersects(const VqBox& box) const {
    return checkVolume(box) != FilterResult::Outside;
}

FilterResult FilterSelect::checkVolume(const VqBox& box) const {
    // Inside is the neutral answer here: without a volume, the common tests alone decide.
    return m_current ? m_current->checkBox(box) : FilterResult::Inside;
}

bool FilterSelect::volumeContains(const VqVector3d& point) const {
    return !m_current || m_current->checkPoint(point) != FilterResult::Outside;
}

void FilterSelect::setVolume(Volume current) {
    m_current = std::move(current);
    updateOriginalVolume();
}

// Needs a volume, except where the current form is the identity; there both forms share one
// object, which is possible because volumes are replaced and not changed in place.
void FilterSelect::updateOriginalVolume() {
    if (toCurrentForm() == VqTransform()) {
        m_original = m_current;
        return;
    }
    // The current form is remade from the original one, as a tool read back from a save makes it, so that both test
    // a point on the border alike.
    m_original = transformedVolume(*m_current, toOriginalForm());
    m_current = transformedVolume(*m_original, toCurrentForm());
}

EngineSpatialFilter* FilterSelect::getTransformed(const VqTransform& transform) const {
    std::unique_ptr<FilterSelect> moved(copy());
    // A tool without a volume yields a plain copy. The caller owns the result.
    if (m_current)
        moved->setVolume(transformedVolume(*m_current, transform));
    return moved.release();
}

bool FilterSelect::updateSelectionVolumesByOffset(const VqTransform& offset) {
    // Without a volume the limit box is all that bounds the tool, so that still has to follow.
    updateLimitBoxPlanesAndClipByOffset(offset);
    // False here does not mean that nothing happened: the limit box has already moved.
    if (!m_current)
        return false;
    // Starts from the original form, so a new offset takes the place of the last one instead of
    // adding to it.
    m_current = transformedVolume(*m_original, offset);
    return true;
}

bool FilterSelect::updateVolumes(VqEngineState* state) {
    const auto conversion = conversionFor(state);
    if (!m_current || !conversion)
        return false;
    // The map is found before the common parts are converted, so a failure to find it leaves the
    // tool untouched. The volume is replaced last, once nothing can return false any more.
    const auto local = conversion->near(conversionAnchor());
    if (!local || !convertCommonParts(*conversion))
        return false;
    setVolume(convertedVolume(*m_current, *local));
    return true;
}

} // namespace Calvenor::Vistrane::Engine
