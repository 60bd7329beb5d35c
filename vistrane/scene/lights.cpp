/*
 * Builds, draws and copies the three kinds of light. The shared base holds the renderer, the
 * bounds and the icon drawing, and the derived lights add a beam, a radius or cone angles.
 * Directional and spot lights draw their beam from a stored direction, which `updateAll` refreshes
 * after rebuilding the transform. Copying starts in `onCopy`, which constructs a light of the same
 * kind on the same renderer and then runs the chain of `copyFrom` methods.
 */
#include <vistrane/scene/lights.h>

#include <vistrane/render/hardware_renderer.h>
#include <vistrane/scene/camera.h>

namespace Calvenor::Vistrane::Engine {

alLightBase::alLightBase(alHardwareRenderer* renderer) : m_renderer(renderer) {
    setNodeColor({1.0f, 1.0f, 0.5f, 1.0f});
    setSelectionType(wholeNodeSelection);
    // The qualified name makes plain that this class's version runs, as no derived part exists
    // yet. The icon width already has its default of 0.5, so the bounds get a half extent of 0.25.
    alLightBase::setPosition({});
}

alLightBase::alLightBase(alHardwareRenderer* renderer, const std::wstring& className, const std::wstring& shaderName)
    : alLightBase(renderer) {
    setNodeClassName(className);
    // A light may be built without a renderer; it then has no shader until `setShader` supplies
    // one.
    m_shader = renderer ? renderer->getShader(shaderName) : nullptr;
}

void alLightBase::setPosition(const VqVector3d& position) {
    m_bounds = VqBox(position, m_iconWidth * 0.5);
    m_position = position;
}

void alLightBase::copyFrom(const alLightBase& source) {
    // The assignment below overwrites the renderer too, so this light's own pointer is saved first
    // and put back after. It also brings the source's name, which then gets the suffix: "Lamp"
    // becomes "Lamp_Copy".
    alHardwareRenderer* const ownRenderer = m_renderer;
    *this = source;
    m_renderer = ownRenderer;
    setNodeName(getNodeName() + L"_Copy");
    setPosition(source.getPosition());
}

VqVector3f alLightBase::directionOfNode() const {
    // Only the rotation applies, so moving the node leaves the direction unchanged. The result is
    // as current as the last `buildTransform`.
    return VqVector3f(getTransform().rotateOnly({0.0, 0.0, -1.0}));
}

/// Counter-clockwise from the top left, as the camera sees them.
std::array<VqVector3f, 4> alLightBase::iconCorners(const alCamera& camera) const {
    // With a width of 0.5, each corner lies 0.25 sideways and 0.25 up or down from the middle.
    const VqVector3f side = VqVector3f(getSide(camera.getCameraTransform())) * (m_iconWidth * 0.5f);
    const VqVector3f up = VqVector3f(getUp(camera.getCameraTransform())) * (m_iconWidth * 0.5f);
    const VqVector3f middle(getTranslation());
    return {middle - side + up, middle - side - up, middle + side - up, middle + side + up};
}

void alLightBase::drawIcon(const alCamera& camera, alHardwareRenderer& renderer) const {
    // Paired by index with `iconCorners`: top left takes (0, 0), bottom left (0, 1). Reordering
    // one array means reordering the other.
    constexpr VqVector2f texCoords[] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    // The corner array is a temporary that lives until the end of this statement, long enough for
    // the call to read it.
    renderer.drawIcon(iconCorners(camera).data(), texCoords, getNodeColor(), L"alSpotLightIcon");
}

void alLightBase::drawIconWithBeam(const alCamera& camera, alHardwareRenderer& renderer, const VqVector3f& beam,
                                   int lineWidth) const {
    const auto drawLine = [&](const VqVector3f& from, const VqVector3f& to, const VqVector4f& color, int width) {
        const VqVector3f ends[] = {from, to};
        renderer.drawLine(ends, color, width);
    };

    drawIcon(camera, renderer);
    const VqVector3f middle(getTranslation());
    drawLine(middle, middle + beam, getNodeColor(), lineWidth);
    if (isSelected()) {
        constexpr VqVector4f white(1.0f, 1.0f, 1.0f, 1.0f);
        const auto corners = iconCorners(camera);
        // The modulo closes the outline: corner 3 joins (3 + 1) % 4 = 0.
        for (std::size_t i = 0; i < corners.size(); ++i)
            drawLine(corners[i], corners[(i + 1) % corners.size()], white, 1);
    }
}

// Point light

alPointLight::alPointLight(alHardwareRenderer* renderer) : alLightBase(renderer, L"alPointLight", L"alOmniShader") {}

int alPointLight::onDrawViewport(const alCamera* camera, alHardwareRenderer* renderer, int /*mode*/) {
    if (isVisible())
        drawIcon(*camera, *renderer);
    return 0;
}

alSceneNode* alPointLight::onCopy() {
    // The smart pointer frees the new light if copying throws; `release` hands ownership to the
    // caller.
    auto copy = std::make_unique<alPointLight>(getHardwareRenderer());
    copy->copyFrom(*this);
    return copy.release();
}

void alPointLight::copyFrom(const alPointLight& source) {
    // The base copies only its own part of the object, so a field added to this class needs its
    // own line here.
    alLightBase::copyFrom(source);
    m_radius = source.m_radius;
}

// Directional light

alDirectionalLight::alDirectionalLight(alHardwareRenderer* renderer)
    : alLightBase(renderer, L"alDirectionalLight", L"alDirShader") {}

int alDirectionalLight::onDrawViewport(const alCamera* camera, alHardwareRenderer* renderer, int /*mode*/) {
    constexpr float beamLength = 3.0f;
    // The beam is 3 units long as long as the direction has unit length, which `setDirection` does
    // not enforce.
    drawIconWithBeam(*camera, *renderer, m_direction * beamLength, 1);
    return 1;
}

alSceneNode* alDirectionalLight::onCopy() {
    auto copy = std::make_unique<alDirectionalLight>(getHardwareRenderer());
    copy->copyFrom(*this);
    return copy.release();
}

void alDirectionalLight::updateAll() {
    // Must come first, because `directionOfNode` reads the transform; otherwise the beam would lag
    // one update behind the node.
    buildTransform();
    m_direction = directionOfNode();
}

void alDirectionalLight::copyFrom(const alDirectionalLight& source) {
    alLightBase::copyFrom(source);
    m_direction = source.m_direction;
}

// Spot light

alSpotLight::alSpotLight(alHardwareRenderer* renderer) : alLightBase(renderer, L"alSpotLight", L"alSpotShader") {}

int alSpotLight::onDrawViewport(const alCamera* camera, alHardwareRenderer* renderer, int /*mode*/) {
    constexpr int beamWidth = 2;
    if (!isVisible())
        return 0;
    // The direction is passed unscaled, so its own length is the length of the beam.
    drawIconWithBeam(*camera, *renderer, m_direction, beamWidth);
    return 1;
}

alSceneNode* alSpotLight::onCopy() {
    auto copy = std::make_unique<alSpotLight>(getHardwareRenderer());
    copy->copyFrom(*this);
    return copy.release();
}

void alSpotLight::updateAll() {
    buildTransform();
    m_direction = directionOfNode();
}

void alSpotLight::copyFrom(const alSpotLight& source) {
    alLightBase::copyFrom(source);
    m_innerAngle = source.m_innerAngle;
    m_outerAngle = source.m_outerAngle;
    m_direction = source.m_direction;
}

} // namespace Calvenor::Vistrane::Engine
