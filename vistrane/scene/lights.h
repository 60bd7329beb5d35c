#pragma once

#include <vistrane/scene/scene_node.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

class alHardwareShader;

/// What all lights share. A light draws itself as an icon that faces the camera, in the node's colour, with the
/// texture registered as "alSpotLightIcon". The lighting itself is the host's: the engine only keeps the settings.
class alLightBase : public alSceneNode {
public:
    /// `renderer` is not owned.
    explicit alLightBase(alHardwareRenderer* renderer);

    /// The bounds become the icon's cube around `position`. The world translation follows with `updateAll`.
    void setPosition(const VqVector3T<double>& position) override;
    int onDrawRender(const alCamera*, alHardwareRenderer*, int) override { return 0; }
    void updateAll() override { buildTransform(); }
    virtual int onIlluminateDeferred(const alCamera*, alHardwareRenderer*) { return 0; }
    virtual int onIlluminateForward(const alCamera*, alHardwareRenderer*) { return 0; }
    /// A light claims no part of the screen: the bounds become empty.
    virtual void calculateViewportBounds() { m_viewportBounds = {}; }

    void setDecayType(int type) { m_decayType = type; }
    int getDecayType() const { return m_decayType; }
    /// The light's own mark, apart from the node's `getDirty`.
    void setDirty(bool dirty) { m_lightDirty = dirty; }
    bool isDirty() const { return m_lightDirty; }
    void setBrightness(float brightness) { m_brightness = brightness; }
    float getBrighness() const { return m_brightness; }
    void setShadows(bool shadows) { m_shadows = shadows; }
    bool getShadows() const { return m_shadows; }
    void setDeferred(bool deferred) { m_deferred = deferred; }
    bool getDeferred() const { return m_deferred; }
    void setShowLightIcon(bool show) { m_showLightIcon = show; }
    bool getShowLightIcon() const { return m_showLightIcon; }
    /// In world units; the bounds follow with the next `setPosition`.
    void setIconWidth(float width) { m_iconWidth = width; }
    float getIconWidth() const { return m_iconWidth; }
    const VqBox2D& getViewportBounds() const { return m_viewportBounds; }
    /// Not owned; null when the renderer has no shader for this kind of light.
    void setShader(alHardwareShader* shader) { m_shader = shader; }
    alHardwareShader* getShader() const { return m_shader; }

protected:
    alLightBase(alHardwareRenderer* renderer, const std::wstring& className, const std::wstring& shaderName);

    alHardwareRenderer* getHardwareRenderer() const { return m_renderer; }
    /// Takes the source's settings, with "_Copy" after its name. The light keeps its own renderer.
    void copyFrom(const alLightBase& source);
    void drawIcon(const alCamera& camera, alHardwareRenderer& renderer) const;
    /// The icon, a line from it along `beam`, and the icon's outline when the light is selected.
    void drawIconWithBeam(const alCamera& camera, alHardwareRenderer& renderer, const VqVector3T<float>& beam,
                          int lineWidth) const;
    /// Where the node's -z axis points in the world.
    VqVector3T<float> directionOfNode() const;

private:
    std::array<VqVector3T<float>, 4> iconCorners(const alCamera& camera) const;

    alHardwareRenderer* m_renderer;
    alHardwareShader* m_shader = nullptr;
    VqBox2D m_viewportBounds;
    int m_decayType = 1;
    float m_brightness = 1.0f;
    float m_iconWidth = 0.5f;
    bool m_lightDirty = false;
    bool m_shadows = false;
    bool m_deferred = true;
    bool m_showLightIcon = true;
};

/// A light that shines all around, with the shader "alOmniShader".
class alPointLight : public alLightBase {
public:
    explicit alPointLight(alHardwareRenderer* renderer);

    int onDrawViewport(const alCamera* camera, alHardwareRenderer* renderer, int mode) override;
    alSceneNode* onCopy() override;

    float getRadius() const { return m_radius; }
    void setRadius(float radius) { m_radius = radius; }

protected:
    void copyFrom(const alPointLight& source);

private:
    float m_radius = 2.0f;
};

/// A light of parallel rays, with the shader "alDirShader".
class alDirectionalLight : public alLightBase {
public:
    explicit alDirectionalLight(alHardwareRenderer* renderer);

    /// Draws even while the node is hidden.
    int onDrawViewport(const alCamera* camera, alHardwareRenderer* renderer, int mode) override;
    alSceneNode* onCopy() override;
    void updateAll() override;

    const VqVector3T<float>& getDirection() const { return m_direction; }
    /// Holds until `updateAll` takes the direction from the node's rotation.
    void setDirection(const VqVector3T<float>& direction) { m_direction = direction; }

protected:
    void copyFrom(const alDirectionalLight& source);

private:
    VqVector3T<float> m_direction{0.0f, 0.0f, -1.0f};
};

/// A cone of light, with the shader "alSpotShader".
class alSpotLight : public alLightBase {
public:
    explicit alSpotLight(alHardwareRenderer* renderer);

    int onDrawViewport(const alCamera* camera, alHardwareRenderer* renderer, int mode) override;
    int onDrawRender(const alCamera*, alHardwareRenderer*, int) override { return 1; }
    alSceneNode* onCopy() override;
    void updateAll() override;

    float getInnerAngle() const { return m_innerAngle; }
    void setInnerAngle(float degrees) { m_innerAngle = degrees; }
    float getOuterAngle() const { return m_outerAngle; }
    void setOuterAngle(float degrees) { m_outerAngle = degrees; }
    const VqVector3T<float>& getDirection() const { return m_direction; }
    /// Holds until `updateAll` takes the direction from the node's rotation.
    void setDirection(const VqVector3T<float>& direction) { m_direction = direction; }

protected:
    void copyFrom(const alSpotLight& source);

private:
    float m_innerAngle = 35.0f;
    float m_outerAngle = 45.0f;
    VqVector3T<float> m_direction{0.0f, 0.0f, -1.0f};
};

} // namespace Calvenor::Vistrane::Engine
