#pragma once

// Lines for the host's overlays. Widths are pixels, and colours run from 0 to 1. The points are read during the call
// only, with no vertex buffer bound.

#include <vistrane/platform/math/projection.h>

namespace Calvenor::Vistrane::Engine {

class KEffectManager;
struct ThickLineUniforms;

/// What the two smooth drawers share. They need the thick-line effects, and draw nothing without them. They leave
/// blending and culling as they were, and no program in use.
///
/// The plain operations apply the current projection matrix **alone**. The `3d` ones apply the model-view too, and
/// cut the line at the near plane, whose distance they are told.
class SmoothLineDrawer {
public:
    virtual ~SmoothLineDrawer() = default;

    void setEffectManager(KEffectManager* manager) { m_effects = manager; }
    /// Call it whenever the viewport's size changes.
    void updateViewportParams(int width, int height);

protected:
    SmoothLineDrawer() = default;

    /// Draws pairs of vertices with the effect in use, whose width and smoothness are set.
    void drawSegments(const ThickLineUniforms& uniforms, const VqVector3f* vertices, int vertexCount,
                      const VqProjection& wvp, const VqVector4f& color, float nearPlaneZ) const;

    KEffectManager* m_effects = nullptr;

private:
    VqVector4f m_windowInfo;
};

/// Anti-aliased lines of any width.
class KAALine : public SmoothLineDrawer {
public:
    void drawAALine(const VqVector3f* points, VqVector4f color, float width) const;
    /// One connected strip; nothing for fewer than two points.
    void drawAALines(const VqVector3f* points, VqVector4f color, int count, float width) const;
    void drawTriangleBoundary(const VqVector3f* points, const VqVector4f& color, float width) const;
    void drawAALine3d(const VqVector3f* points, VqVector4f color, float nearPlaneZ, float width) const;

private:
    bool renderThickLineEffect(const VqVector3f* vertices, int vertexCount, const VqProjection& wvp,
                               const VqVector4f& color, float width, float nearPlaneZ) const;
};

/// Anti-aliased dashes. Each of the 16 bits of `pattern`, the lowest first, stands for `factor` pixels and at least
/// one. The pattern starts `width` pixels before the first point.
class KAAStippleLine : public SmoothLineDrawer {
public:
    void drawAAStippleLine(const VqVector3f* points, const VqVector4f& color, int factor, int pattern, int width) const;
    void drawAAStippleLine3d(const VqVector3f* points, const VqVector4f& color, int factor, int pattern,
                             float nearPlaneZ, int width) const;

private:
    bool renderThickStippleLineEffect(const VqVector3f* vertices, int vertexCount, const VqProjection& wvp,
                                      const VqVector4f& color, int factor, int pattern, int width,
                                      float nearPlaneZ) const;
};

/// OpenGL's own lines, for a context without the effects. The line width stays as set; one not above 0 is ignored.
class KLine {
public:
    virtual ~KLine() = default;

    void drawLine(const VqVector3f* points, VqVector4f color, float width) const;
    /// One connected strip, with a colour for each point.
    void drawLines(const VqVector3f* points, const VqVector4f* colors, int count, float width) const;
};

/// `KLine` with OpenGL's own stipple, which is off afterwards.
class KStippleLine {
public:
    virtual ~KStippleLine() = default;

    void drawStippleLine(const VqVector3f* points, const VqVector4f* colors, int factor, int pattern, int width) const;
};

} // namespace Calvenor::Vistrane::Engine
