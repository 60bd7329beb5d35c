// The renderer's two operations that read a camera, which belongs to a later layer.

#include <vistrane/platform/math/math.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/render/render_target.h>
#include <vistrane/scene/camera.h>

#include <array>

namespace Calvenor::Vistrane::Engine {
namespace {

// In pixels.
constexpr double tripodLeft = 35;
constexpr double tripodBottom = 40;
constexpr double tripodTopCut = 35; ///< Less than the bottom margin, so the tripod is drawn a little squat.
constexpr double tripodDepth = 1000;
constexpr double axisLength = 30;
constexpr double labelDistance = 35;
constexpr int labelDrop = 4;
constexpr int axisWidth = 2;

struct Axis {
    VqVector3d direction;
    const wchar_t* label;

    // The unit direction doubles as the colour: X comes out red, Y green and Z blue.
    VqVector4f colour() const { return {VqVector3f(direction), 1}; }
};

constexpr std::array<Axis, 3> axes{{{{1, 0, 0}, L"X"}, {{0, 1, 0}, L"Y"}, {{0, 0, 1}, L"Z"}}};

} // namespace

void alHardwareRendererOGL::drawOrigin(alCamera* camera) {
    if (!camera || camera->getCameraWidth() < 1 || camera->getCameraHeight() < 1)
        return;
    const double width = camera->getCameraWidth(), height = camera->getCameraHeight();
    VqTransform rotation = camera->getCameraTransform();
    // The camera's position is dropped so that the tripod turns with the view but stays in its
    // corner.
    rotation.zeroTranslation();
    VqProjection corner;
    corner.setOrthographic(-tripodLeft, width - tripodLeft, -tripodBottom, height - tripodTopCut, -tripodDepth,
                           tripodDepth);

    glDisable(GL_DEPTH_TEST);
    setMatrix(rotation, MatrixStack::ModelView);
    setMatrix(corner, MatrixStack::Projection);
    for (const Axis& axis : axes)
        drawLine(std::array{Point(), Point(axis.direction * axisLength)}.data(), axis.colour(), axisWidth);

    beginOverlayDrawing();
    selectDefaultFont();
    for (const Axis& axis : axes) {
        const VqVector3d tip = corner.transformPoint(rotation * (axis.direction * labelDistance));
        // Maps -1 to 1 onto pixels. In a view 800 wide, an unrotated X label at 35 units gives
        // tip.x = -0.825 and so x = 70.
        const int x = VqMath::saturate<int>((1 + tip.x) / 2 * width);
        // Overlay rows count downwards from the top, hence the minus sign.
        const int y = VqMath::saturate<int>((1 - tip.y) / 2 * height + labelDrop);
        drawString(x, y, axis.label, axis.colour());
    }
    endOverlayDrawing();

    // endOverlayDrawing has just put back the matrices loaded before the overlay began, which are
    // the tripod's, so the camera's own must be loaded after it.
    setMatrix(camera->getProjectionMatrix(), MatrixStack::Projection);
    setMatrix(camera->getCameraTransform(), MatrixStack::ModelView);
}

void alHardwareRendererOGL::drawDebugRenderTarget(alCamera* camera, alRenderTarget* target) {
    // A target without textures would make the division below divide by zero.
    if (!camera || !target || target->getNumTextures() == 0)
        return;
    // Whole pixels: a width of 1000 shared by 3 textures gives tiles of 333 and leaves one column
    // uncovered.
    const int tileColumns = camera->getCameraWidth() / target->getNumTextures();
    const int tileRows = camera->getCameraHeight() / 2;
    const auto width = static_cast<float>(tileColumns), height = static_cast<float>(tileRows);
    // The first tile corner is the top left of the overlay and takes t = 1, so the texture's rows,
    // which OpenGL counts from the bottom, appear upright.
    const std::array<TexCoord, 4> upright{{{0, 1}, {0, 0}, {1, 0}, {1, 1}}};

    beginOverlayDrawing();
    for (int i = 0; i < target->getNumTextures(); ++i) {
        const float left = static_cast<float>(i) * width, right = left + width;
        const std::array<Point, 4> tile{{{left, 0, 0}, {left, height, 0}, {right, height, 0}, {right, 0, 0}}};
        drawTexturedQuad(tile.data(), upright.data(), target->getTexture(i), ShaderName::flatTexture);
    }
    endOverlayDrawing();
}

} // namespace Calvenor::Vistrane::Engine
