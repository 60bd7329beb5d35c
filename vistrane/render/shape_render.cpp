/*
 * Draws lines, polygons and simple solids into the current OpenGL context. Torus, cone and sphere
 * describe a profile of rings, which `drawRevolved` sweeps about z into one list of quads; the
 * cylinder is left to GLU. Each solid is built around the origin after a `LocalFrame` has moved
 * the matrix, and the frame's destructor restores it.
 */
#include <vistrane/render/shape_render.h>

#include <vistrane/render/client_arrays.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr VqVector4f translucentYellow{1, 1, 0, 0.5f};
constexpr int smoothSegments = 50;

/// Moves the origin of the selected matrix for as long as it lives.
class LocalFrame {
public:
    explicit LocalFrame(const VqVector3f& origin) {
        glPushMatrix();
        glTranslatef(origin.x, origin.y, origin.z);
    }
    // Pops from the stack selected at that moment, so the matrix mode must not change while a
    // frame lives.
    ~LocalFrame() { glPopMatrix(); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

    /// Turns z towards the horizontal direction (x, y). Without one, the turn is about the x axis.
    void lean(float angle, float x, float y) const {
        const float length = std::hypot(x, y);
        // The axis is z cross (x, y, 0): for (1, 0) it is (0, 1, 0), about which a positive angle
        // carries z towards x.
        glRotatef(angle * 180 / pi, length > 0 ? -y / length : 1, length > 0 ? x / length : 0, 0);
    }

    /// An axis that is nearly z already counts as z.
    void alignWith(const VqVector3f& axis) const {
        constexpr float nearlyUpright = 0.99f;
        const VqVector3f unit = axis.normalized();
        // A zero axis leaves the frame unturned. Rounding may put z just below -1, where `acos`
        // would give NaN. For (0, 0, -1) `lean` makes a half turn about x.
        if (unit != VqVector3f() && unit.z < nearlyUpright)
            lean(std::acos(std::max(unit.z, -1.0f)), unit.x, unit.y);
    }
};

/// A point of a profile, which is turned about the z axis.
struct Ring {
    float radius;
    float z;

    VqVector3f at(float angle) const { return {radius * std::cos(angle), radius * std::sin(angle), z}; }
};

/// Draws the surface swept by the rings `profile(0)` to `profile(bands)`. Its quads face outward where z rises.
template <class Profile>
void drawRevolved(int bands, int slices, const VqVector4f& colour, Profile profile) {
    std::vector<VqVector3f> quads;
    for (int band = 0; band < bands; ++band) {
        const Ring low = profile(band), high = profile(band + 1);
        for (int slice = 0; slice < slices; ++slice) {
            // The modulo ends the last slice at exactly 0, so the seam shares its vertices: with
            // 30 slices it runs from 348 degrees to 0.
            const float from = 2 * pi * slice / slices, to = 2 * pi * ((slice + 1) % slices) / slices;
            quads.insert(quads.end(), {low.at(from), low.at(to), high.at(to), high.at(from)});
        }
    }
    selectAlphaBlendFactors();
    drawInColour(GL_QUADS, quads, colour);
}

} // namespace

void EngineShapeRender::drawLines(const Point* points, const Color* colours, int count, int width) {
    setLineWidth(width);
    ClientArrays{points, colours}.draw(GL_LINE_STRIP, count);
}

void EngineShapeRender::drawCircle(float radius, const Point& centre, const Point& axis, const Color& colour,
                                   int segments) {
    setLineWidth(1);
    drawInColour(GL_LINE_STRIP, circleOutline(axis, centre, radius, segments), colour);
}

void EngineShapeRender::drawPolygon(const Point* points, const Color* colours, int count) {
    selectAlphaBlendFactors();
    ClientArrays{points, colours}.draw(GL_POLYGON, count);
}

void EngineShapeRender::drawPolygon(const Point* points, const Color& colour, int count) {
    // The vector lives until the call returns. A negative count becomes 0 first, as it would
    // otherwise convert to a huge size.
    drawPolygon(points, std::vector(std::max(count, 0), colour).data(), count);
}

void EngineShapeRender::drawCylinder(float radius, float height, const Point& centre, float azimuth, float tilt) {
    const LocalFrame frame(centre);
    const ScopedAttributes currentColour(GL_CURRENT_BIT);
    frame.lean(tilt, std::cos(azimuth), std::sin(azimuth));
    // `gluCylinder` builds upwards from z = 0. Shifting after the lean follows the tilted axis, so
    // a height of 10 runs from -5 to 5 around `centre`.
    glTranslatef(0, 0, -height / 2);
    selectAlphaBlendFactors();
    const ScopedEnable blending(GL_BLEND);
    glColor4fv(translucentYellow.data());
    if (GLUquadric* quadric = gluNewQuadric()) {
        gluQuadricNormals(quadric, GLU_SMOOTH);
        gluCylinder(quadric, radius, radius, height, smoothSegments, smoothSegments);
        gluDeleteQuadric(quadric);
    }
}

void EngineShapeRender::drawTorus(const Point& centre, const Point& axis, float ringRadius, float tubeRadius) {
    constexpr int tubeSegments = 15, ringSegments = 30;
    const LocalFrame frame(centre);
    frame.alignWith(axis);
    drawRevolved(tubeSegments, ringSegments, translucentYellow, [&](int i) {
        // Ring 15 wraps to ring 0, at 12 degrees, which closes the tube. On the inner side z
        // falls, so the quads there face the hole, away from the tube.
        const float angle = (static_cast<float>(i % tubeSegments) + 0.5f) * 2 * pi / tubeSegments;
        return Ring{ringRadius + tubeRadius * std::cos(angle), tubeRadius * std::sin(angle)};
    });
}

void EngineShapeRender::drawCone(const Point& apex, const Point& axis, float radius1, float radius2, float halfAngle) {
    const LocalFrame frame(apex);
    frame.alignWith(axis);
    drawRevolved(smoothSegments, smoothSegments, translucentYellow, [&](int i) {
        const float radius = VqMath::lerp(radius2, radius1, static_cast<float>(i) / smoothSegments);
        // The apex is the origin: at a half angle of pi / 4, radius 2 lies at z = -2. An angle of
        // 0 would divide by zero.
        return Ring{radius, -radius / std::tan(halfAngle)};
    });
}

void EngineShapeRender::drawSphere(const Point& centre, float radius, const Color& colour, int stacks, int slices) {
    const LocalFrame frame(centre);
    const ScopedEnable blending(GL_BLEND);
    drawRevolved(stacks, slices, colour, [&](int i) {
        // Latitude climbs from pole to pole, so z rises and the quads face outward; 4 stacks give
        // -90, -45, 0, 45 and 90 degrees.
        const float latitude = pi * i / stacks - pi / 2;
        return Ring{radius * std::cos(latitude), radius * std::sin(latitude)};
    });
}

} // namespace Calvenor::Vistrane::Engine
