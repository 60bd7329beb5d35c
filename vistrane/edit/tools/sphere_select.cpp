/*
 * Tests boxes and points against a union of spheres and carries those spheres through moves,
 * offsets and coordinate changes. Each sphere is held twice, at the same index of two lists: the
 * tests read the current form, while an offset starts from the original one. setSphereVolumes
 * fills both lists together, and replaceSpheres goes through it, which keeps the indexes paired.
 */
#include <vistrane/edit/tools/sphere_select.h>

#include <vistrane/edit/region_algebra.h>
#include <vistrane/edit/tools/system_conversion.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {

alSphereSelect::alSphereSelect(VqEngineState* state) : VolumeSelect(state) {}

alSphereSelect::alSphereSelect(VqEngineState* state, int selectionType,
                               const std::vector<alSphereSelectionVolume>& spheres)
    : VolumeSelect(state, selectionType) {
    setSphereVolumes(spheres);
}

void alSphereSelect::setSphereVolumes(const std::vector<alSphereSelectionVolume>& spheres) {
    // The current centre is remade from the original one, as a tool read back from a save makes it, so that both
    // test a point on the border alike.
    const VqTransform toOriginal = toOriginalForm();
    for (const auto& [center, radius] : spheres) {
        const VqVector3d original = toOriginal * center;
        m_original.push_back({original, radius});
        m_current.emplace_back(toCurrentForm() * original, radius);
    }
}

// `spheres` must not be m_original itself, because both lists are emptied before it is read.
void alSphereSelect::replaceSpheres(const std::vector<alSphereSelectionVolume>& spheres) {
    m_current.clear();
    m_original.clear();
    setSphereVolumes(spheres);
}

std::vector<alSphereSelectionVolume> alSphereSelect::getSphereSelectionVolume() const {
    std::vector<alSphereSelectionVolume> spheres;
    spheres.reserve(m_current.size());
    for (const SphereSpatialFilter& sphere : m_current)
        spheres.push_back({sphere.getCenter(), sphere.getRadius()});
    return spheres;
}

// Starting from Outside makes a tool without spheres miss every box. Once one sphere holds the
// whole box, the others cannot change the answer, so the loop ends.
FilterResult alSphereSelect::checkVolume(const VqBox& box) const {
    FilterResult result = FilterResult::Outside;
    for (const SphereSpatialFilter& sphere : m_current) {
        result = unionOf(result, sphere.checkBox(box));
        if (result == FilterResult::Inside)
            break;
    }
    return result;
}

// Whatever is not Outside counts, so a point on the border of a sphere is selected.
bool alSphereSelect::volumeContains(const VqVector3d& point) const {
    return std::ranges::any_of(m_current,
                               [&](const auto& sphere) { return sphere.checkPoint(point) != FilterResult::Outside; });
}

bool alSphereSelect::intersects(const alPointSelect*) const {
    return false;
}

EngineSpatialFilter* alSphereSelect::getTransformed(const VqTransform& transform) const {
    std::vector<alSphereSelectionVolume> spheres;
    // Taken by value, so that transformBy changes a copy and this tool keeps its spheres.
    for (SphereSpatialFilter sphere : m_current) {
        sphere.transformBy(transform);
        spheres.push_back({sphere.getCenter(), sphere.getRadius()});
    }
    // The caller owns the result. Until the release, the pointer frees the copy if replacing its
    // spheres throws.
    std::unique_ptr<alSphereSelect> moved(copy());
    moved->replaceSpheres(spheres);
    return moved.release();
}

// Offsets count from the original centre and do not add up: for a centre at x = 1, shifts by 5 and
// then by 7 give 6 and then 8, not 13. The radii stay as they are.
bool alSphereSelect::updateSelectionVolumesByOffset(const VqTransform& offset) {
    for (std::size_t i = 0; i < m_current.size(); ++i)
        m_current[i].setCenter(offset * m_original[i].center);
    return updateLimitBoxPlanesAndClipByOffset(offset);
}

bool alSphereSelect::updateVolumes(VqEngineState* state) {
    const auto conversion = conversionFor(state);
    if (!conversion)
        return false;
    // The work is done on a separate list, so a sphere that cannot be converted leaves the tool as
    // it was. Each sphere gets its own map, taken at its centre, because the conversion can vary
    // from place to place.
    std::vector<alSphereSelectionVolume> spheres = getSphereSelectionVolume();
    for (alSphereSelectionVolume& sphere : spheres) {
        const auto local = conversion->near(sphere.center);
        if (!local)
            return false;
        sphere = {*local * sphere.center, sphere.radius * horizontalScale(*local)};
    }
    if (!convertCommonParts(*conversion))
        return false;
    replaceSpheres(spheres);
    rebuildOriginalBounds();
    return true;
}

alSphereSelect* alSphereSelect::copy() const {
    return new alSphereSelect(*this);
}

std::wstring alSphereSelect::getSelectionName() const {
    return getSelectionName(PointSelectName::Sphere);
}

} // namespace Calvenor::Vistrane::Engine
