/*
 * Turns a filled deferred target into the finished picture with a single draw call. The program
 * receives the target's textures, the camera, the light and the background colours, then runs over
 * a rectangle that covers the viewport. The camera must still stand where it stood when the target
 * was filled, because its inverse matrix is what leads from a pixel and its depth back to a place
 * in space.
 */
#include "lighting.h"

#include <vistrane/render/point_shaders.h>
#include <vistrane/render/render_target.h>
#include <vistrane/scene/camera.h>

#include <iterator>

using namespace Calvenor::Vistrane::Engine;

namespace {

/// From above the viewer's left shoulder.
VqVector3d lightDirection(const VqTransform& modelView) {
    // The light travels forward, to the right and down, and turns with the camera. For
    // perpendicular unit axes the sum is sqrt(1 + 0.16 + 0.49), about 1.28 long, hence the
    // normalizing.
    return (getView(modelView) + 0.4 * getSide(modelView) - 0.7 * getUp(modelView)).normalized();
}

void coverViewport(alHardwareRenderer& renderer, alHardwareShader& program) {
    constexpr VqVector3f corners[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    constexpr VqVector2f texCoords[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const alRenderConstants& constants = renderer.getRenderConstants();
    const alVertexAttribute attribute{.index = static_cast<std::uint32_t>(program.getAttributeLocation("texCoordIn")),
                                      .components = 2,
                                      .type = constants.dataTypes.float32,
                                      .data = texCoords};
    // The corners are already in clip space, where -1 to 1 spans the viewport, so the camera's
    // matrices must not act on them.
    renderer.setMatrix({}, MatrixStack::Projection);
    renderer.setMatrix({}, MatrixStack::ModelView);
    // Depth left in the framebuffer must not hide any part of the rectangle.
    renderer.setDepthState({.compareFunc = constants.compareFunctions.always});
    renderer.drawPrimitive(static_cast<int>(constants.primitiveTypes.triangleFan), corners, {attribute},
                           static_cast<int>(std::size(corners)));
}

} // namespace

bool drawLitPicture(alHardwareRenderer& renderer, const alViewport& viewport) {
    // The cast gives null for a missing program and for one of another type, so both end in false.
    auto* program = dynamic_cast<LightingShaderOGL*>(renderer.getShader(ShaderName::pointLighting));
    if (!program || !program->beginUse())
        return false;

    const alRenderTarget& target = *viewport.getDeferredRenderTarget();
    program->setSampler(program->tex0, target.getTexture(0), true);
    program->setSampler(program->tex1, target.getTexture(1), true);
    program->setSampler(program->tex3, target.getDepthTexture(), true);

    const alCamera& camera = *viewport.getCamera();
    program->setMatrix4h(program->invMat, camera.getInvModelViewProjectionMat());
    program->setVector3h(program->camPos, VqVector3f(camera.getPosition()));
    program->setInth(program->useLighting, viewport.getLightingEnabled());
    program->setInth(program->doubleSided, viewport.getDoubleSidedLighting());
    program->setVector3h(program->lightDirection, VqVector3f(lightDirection(camera.getCameraTransform())));
    const float brightness = viewport.getLightingEnabled() ? 1.25f : 1.0f; // Few surfaces face the light squarely.
    program->setVector4h(program->lightColor, {brightness, brightness, brightness, 1.0f});

    program->setVector4h(program->topColor, viewport.getColor().first);
    program->setVector4h(program->botColor, viewport.getColor().second);
    program->setVector4h(program->screenDims, VqVector4f(viewport.getWidth(), viewport.getHeight(), 0, 0));

    coverViewport(renderer, *program);
    return program->endUse();
}
