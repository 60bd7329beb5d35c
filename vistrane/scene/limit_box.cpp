/*
 * Maintains a six-sided box that decides which points are inside, and converts between it and
 * plain bounds, oriented bounds and placement vectors. The `fromBounds` methods rebuild it through
 * `createBox` with one cell per axis, which gives six quads in a fixed order. The queries read the
 * box back from those faces, not from stored sizes. Since a cleared box has no faces, the methods
 * that need all six check `hasAllFaces` first.
 */
#include <vistrane/scene/limit_box.h>

#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/platform/math/math.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {
namespace {

// These indexes follow the order in which `createBox` adds faces and corners. With one cell,
// bottom corner 3 is (x0, y0, -h) and top corner 0 is (x0, y0, h), so the two differ only in z.
constexpr int bottomFace = 0;
constexpr int topFace = 1;
/// A corner of the bottom face and the one of the top face straight above it.
constexpr int bottomCornerUnderTop = 3;
constexpr int topCornerOverBottom = 0;

VqBox widenedWhereThin(const VqBox& box) {
    constexpr double thinnest = 0.015;
    constexpr double widenedHalfExtent = 2.5;
    VqVector3d min = box.getMin();
    VqVector3d max = box.getMax();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Also true when the minimum lies above the maximum. An axis from 1 to 1.01 passes, as
        // 1.015 >= 1.01, and becomes -1.495 to 3.505 around its middle of 1.005.
        if (min[axis] + thinnest >= max[axis]) {
            const double middle = box.getCenter()[axis];
            min[axis] = middle - widenedHalfExtent;
            max[axis] = middle + widenedHalfExtent;
        }
    }
    return {min, max};
}

/// For each face that has a parallel one after it, the way from the one to the other through `center`.
std::vector<VqVector3d> spansBetweenParallelFaces(const alMesh& box, const VqVector3d& center) {
    constexpr double tolerance = 0.001;
    const auto planeOf = [&](int face) -> const XoGePlane& { return box.getFaceAt(face)->getPlane(); };
    const auto footOn = [&](int face) { return toVqVector(toXoGePoint(center).orthoProject(planeOf(face))); };

    std::vector<VqVector3d> spans;
    for (int face = 0; face < box.getNumFaces(); ++face) {
        const VqVector3d normal = toVqVector(planeOf(face).normal());
        for (int other = face + 1; other < box.getNumFaces(); ++other) {
            // Searching only later faces and stopping at the first match gives one span per pair.
            // In a box, face 0 meets 1, 2 meets 3 and 4 meets 5, while 1, 3 and 5 find no partner,
            // so the spans come in the order z, x, y.
            if (VqMath::areParallel(normal, toVqVector(planeOf(other).normal()), tolerance)) {
                // Both feet are projections of the same point, so the span is perpendicular to the
                // faces and as long as the gap between them. With the default bounds, (0, 0, 2.5)
                // lands on (0, 0, 0) and (0, 0, 5).
                spans.push_back(footOn(other) - footOn(face));
                break;
            }
        }
    }
    return spans;
}

} // namespace

VqBox alLimitBox::defaultBounds() {
    return {{-5.0, -5.0, 0.0}, {5.0, 5.0, 5.0}};
}

alLimitBox::alLimitBox(const VqBox& bounds) {
    setSelectionType(wholeNodeSelection);
    setNodeClassName(L"Default");
    setNodeColor({0.0f, 0.4f, 0.8f, 0.15f});
    setVisible(false);
    fromBounds(bounds);
}

alLimitBox::~alLimitBox() = default;

bool alLimitBox::hasAllFaces() const {
    for (int i = 0; i < faceCount; ++i) {
        // A cleared box fails here at index 0, where `getFaceAt` returns null.
        if (!getFaceAt(i) || getFaceAt(i)->getNumVerts() != 4)
            return false;
    }
    return true;
}

void alLimitBox::fromBounds(const VqBox& bounds) {
    const VqBox box = widenedWhereThin(bounds);
    // The ones are cell counts. More cells would add faces and shift the indexes that the queries
    // rely on.
    createBox(VqTransform::translation(box.getCenter()), box.getSize(), 1, 1, 1);
}

void alLimitBox::fromBounds(const VqOrientedBoundingBox& bounds) {
    createBox(bounds.getTransform(), bounds.getSize(), 1, 1, 1);
}

void alLimitBox::fromVectors(const VqVector3d& position, const VqVector3d& rotation, const VqVector3d& scale) {
    constexpr double tolerance = 0.01;
    // The comparison is with the present placement, so small steps are not lost: targets 0.004 and
    // 0.008 away are skipped, and one 0.012 away is applied in full.
    if (VqMath::equals(getTranslation(), position, tolerance) && VqMath::equals(getRotation(), rotation, tolerance) &&
        VqMath::equals(getScale(), scale, tolerance))
        return;
    setPosition(position);
    setScale(scale);
    setRotation(rotation);
    updateAll();
}

void alLimitBox::reset() {
    setVisible(false);
    setNodeColor({1.0f, 1.0f, 0.0f, 0.0f});
    // The backup and the first-time flag survive a reset.
    fromBounds(defaultBounds());
}

bool alLimitBox::contains(const VqVector3d& point, bool insideWhenHidden) const {
    if (insideWhenHidden && !isVisible())
        return true;
    for (int i = 0; i < faceCount; ++i) {
        const alFace* face = getFaceAt(i);
        // The normals point out, so a positive distance from a single face puts the point outside.
        // Missing faces are skipped, which is why a cleared box contains every point.
        if (face && face->getPlane().signedDistanceTo(toXoGePoint(point)) > 0.0)
            return false;
    }
    return true;
}

float alLimitBox::getHeight() const {
    if (!hasAllFaces())
        return 0.0f;
    const VqVector3d& below = getFaceAt(bottomFace)->getVertexAt(bottomCornerUnderTop)->position;
    const VqVector3d& above = getFaceAt(topFace)->getVertexAt(topCornerOverBottom)->position;
    return static_cast<float>(below.distanceTo(above));
}

VqOrientedBoundingBox alLimitBox::getOrientedBounds() const {
    constexpr VqOrientedBoundingBox nothing({}, {});
    if (!hasAllFaces())
        return nothing;

    VqVector3d center;
    for (int i = 0; i < faceCount; ++i)
        center += *getFaceAt(i)->getCenter();
    center /= faceCount;

    const std::vector<VqVector3d> spans = spansBetweenParallelFaces(*this, center);
    if (spans.size() != 3)
        return nothing;

    const VqVector3d z = spans[0].normalized();
    const VqVector3d x = spans[1].normalized();
    const VqVector3d y = spans[2].normalized();
    // A mirrored box can yield left-handed axes, which no rotation can express, so y is then
    // reversed. The sizes are lengths and do not depend on that sign; the default box gives (10,
    // 10, 5).
    const bool rightHanded = z.dot(x.cross(y)) > 0.0;
    return {VqTransform(VqRotationMatrix::createFromVectors(x, rightHanded ? y : -y, z), center),
            {spans[1].length(), spans[2].length(), spans[0].length()}};
}

void alLimitBox::backupLimitBox() {
    if (!hasAllFaces())
        return;
    // A new box starts with six faces, which `copyFrom` requires of its target. If this box is
    // cleared, the return above keeps the previous backup.
    m_backup = std::make_unique<alLimitBox>();
    m_backup->copyFrom(this);
}

void alLimitBox::copyFrom(const alLimitBox* other) {
    if (!other || !other->hasAllFaces() || !hasAllFaces())
        return;
    // The mesh's own `copyFrom` would append faces and add "_Copy" to the name, so the scene
    // node's version is called directly.
    alSceneNode::copyFrom(*other);
    m_firstTime = other->m_firstTime;
    m_showBackFacingPolygons = other->m_showBackFacingPolygons;
    m_originalBoundingBox = other->m_originalBoundingBox;
    // Existing faces are overwritten in place, so their number and order stay. `m_backup` is
    // untouched, which keeps `other` alive when it is this box's own backup.
    for (int i = 0; i < faceCount; ++i)
        getFaceAt(i)->copyFace(other->getFaceAt(i));
}

} // namespace Calvenor::Vistrane::Engine
