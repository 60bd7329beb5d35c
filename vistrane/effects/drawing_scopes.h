#pragma once

// The state that the drawers of this folder take for one step. For source files only.

#include <vistrane/effects/effect_manager.h>
#include <vistrane/render/gl.h>

#include <initializer_list>

namespace Calvenor::Vistrane::Engine {

/// Has a registered effect in use while it lives. False without a manager, or when that lacks the effect.
template <class Effect>
class ScopedEffect {
public:
    explicit ScopedEffect(const KEffectManager* manager)
        : m_effect(manager ? static_cast<Effect*>(manager->getEffect(Effect::registeredName)) : nullptr) {
        if (m_effect)
            m_effect->beginEffect();
    }
    ~ScopedEffect() {
        if (m_effect)
            m_effect->endEffect();
    }
    ScopedEffect(const ScopedEffect&) = delete;
    ScopedEffect& operator=(const ScopedEffect&) = delete;

    explicit operator bool() const { return m_effect != nullptr; }
    const Effect& operator*() const { return *m_effect; }
    const Effect* operator->() const { return m_effect; }

private:
    const Effect* m_effect;
};

/// Has a texture on unit 0 and points a sampler of the effect in use at it. Leaves no texture there.
class ScopedTexture {
public:
    ScopedTexture(const Uniform& sampler, GLuint texture);
    ~ScopedTexture();
    ScopedTexture(const ScopedTexture&) = delete;
    ScopedTexture& operator=(const ScopedTexture&) = delete;
};

/// Directs drawing into textures, and reading to the first of them. The viewport is the caller's to set; the scissor
/// test, whose rectangle belongs to another framebuffer, is off meanwhile.
class ScopedTarget {
public:
    ScopedTarget(GLuint framebuffer, std::initializer_list<GLuint> colorTextures, GLuint depthTexture = 0);
    /// Detaches the textures and binds again what was bound before.
    ~ScopedTarget();
    ScopedTarget(const ScopedTarget&) = delete;
    ScopedTarget& operator=(const ScopedTarget&) = delete;

private:
    ScopedAttributes m_scissor{GL_SCISSOR_BIT};
    ScopedFramebuffer m_binding;
    GLuint m_framebuffer;
    GLenum m_colorCount = 0;
};

/// Ordinary translucency for the colour, while the target's alpha gathers how much of it is covered.
inline void selectCoverageBlending() {
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace Calvenor::Vistrane::Engine
