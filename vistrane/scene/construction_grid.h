#pragma once

#include <vistrane/geometry/plane.h>
#include <vistrane/scene/scene_node.h>

namespace Calvenor::Vistrane::Engine {

/// The ground grid: square lines on the node's XY plane, on which the host can place things. It starts hidden.
class alConstructionGrid : public alSceneNode {
public:
    alConstructionGrid();

    /// Answers 1, whether or not there was anything to draw.
    int onDrawViewport(const alCamera* camera, alHardwareRenderer* renderer, int mode) override;
    int onDrawRender(const alCamera*, alHardwareRenderer*, int) override { return 0; }
    alSceneNode* onCopy() override;
    void updateAll() override;
    /// Meets the unbounded line with the grid's whole plane, beyond its lines too. False while it is hidden.
    bool intersectsRay(const VqVector3T<double>& origin, const VqVector3T<double>& direction,
                       VqVector3T<double>& hit) override;

    /// Hides the grid and gives it back its first colour, size and plane.
    void reset();
    /// The lines run from minus this to plus this, in world units.
    float getGridWidth() const { return m_gridWidth; }
    void setGridWidth(float halfExtent) { m_gridWidth = halfExtent; }
    /// The spacing of the lines; none are drawn unless it is positive.
    float getGridSize() const { return m_gridSize; }
    void setGridSize(float spacing) { m_gridSize = spacing; }
    const XoGePlane& getPlane() const { return m_plane; }

protected:
    void copyFrom(const alConstructionGrid& source) { *this = source; }

private:
    float m_gridWidth{};
    float m_gridSize{};
    XoGePlane m_plane;
};

} // namespace Calvenor::Vistrane::Engine
