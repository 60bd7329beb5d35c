#pragma once

#include <vistrane/platform/math/oriented_box.h>
#include <vistrane/scene/mesh.h>

#include <memory>

namespace Calvenor::Vistrane::Engine {

class CvqpLimitBoxes;
struct LimitBoxNode;

/// The box that limits which points are shown and processed, while it is visible. It starts hidden and never draws.
///
/// Its faces are bottom, top, -x, +x, -y, +y in its own frame, with normals that point out. After `clear` it has
/// none: until the next `fromBounds` it then limits nothing, has no size, and is neither copied, saved nor loaded.
class alLimitBox : public alMesh {
public:
    static constexpr int faceCount = 6;

    /// From (-5, -5, 0) to (5, 5, 5).
    static VqBox defaultBounds();

    explicit alLimitBox(const VqBox& bounds = defaultBounds());
    ~alLimitBox() override;

    int onDrawViewport(const alCamera*, alHardwareRenderer*, int) override { return 0; }
    /// Null: use `copyFrom` or `backupLimitBox`.
    alSceneNode* onCopy() override { return nullptr; }

    /// Rebuilds the box, which renames it "Box". An axis no thicker than 0.015 is widened to 5 about its middle.
    void fromBounds(const VqBox& bounds);
    /// Rebuilds the box, however thin, which renames it "Box".
    void fromBounds(const VqOrientedBoundingBox& bounds);
    /// Places the box, unless all three are within 0.01 of the present values.
    void fromVectors(const VqVector3T<double>& position, const VqVector3T<double>& rotation,
                     const VqVector3T<double>& scale);
    /// Hides the box and gives it the default bounds.
    void reset();

    /// A point on a face is inside. With `insideWhenHidden` a hidden box contains every point.
    bool contains(const VqVector3T<double>& point, bool insideWhenHidden) const;
    /// The extent along the box's own z axis.
    float getHeight() const;
    /// The box as its faces have it; of size zero when they do not form three parallel pairs.
    VqOrientedBoundingBox getOrientedBounds() const;

    /// Keeps a copy of the box in place of the previous one; `copyFrom(getBackupLimitBox())` goes back to it.
    void backupLimitBox();
    /// Owned by the box; null before the first backup.
    alLimitBox* getBackupLimitBox() const { return m_backup.get(); }
    /// Takes everything but the backup. Does nothing when `other` is null.
    void copyFrom(const alLimitBox* other);

    /// The record's corners are in the world.
    void onLoad(const LimitBoxNode& record);
    /// After a change of coordinate system the backup is saved instead, or nothing when there is none.
    void onSave(CvqpLimitBoxes* list) const;

    /// True until the project first fits the box to its scans.
    void setFirstTime(bool firstTime) { m_firstTime = firstTime; }
    bool getFirstTime() const { return m_firstTime; }
    /// Kept for the host.
    void setShowBackFacingPolygons(bool show) { m_showBackFacingPolygons = show; }
    bool getShowBackFacingPolygons() const { return m_showBackFacingPolygons; }
    /// Kept for the host.
    void setOriginalBoundingBox(const VqBox& box) { m_originalBoundingBox = box; }
    VqBox getOriginalBoundingBox() const { return m_originalBoundingBox; }

private:
    bool hasAllFaces() const;

    bool m_firstTime = true;
    bool m_showBackFacingPolygons = false;
    VqBox m_originalBoundingBox;
    std::unique_ptr<alLimitBox> m_backup;
};

} // namespace Calvenor::Vistrane::Engine
