/*
 * Builds each registered effect once and keeps it in a map under its name. `initEffects` passes
 * lists of classes to `addEffects`, which hands one new object per class to `addEffect`; an object
 * enters the map only after its `init` succeeds. Drawers later fetch it through `getEffect`.
 */
#include <vistrane/effects/effect_manager.h>

#include <vistrane/effects/image_effects.h>
#include <vistrane/effects/line_effects.h>
#include <vistrane/effects/mirror_ball_effects.h>

#include <utility>

namespace Calvenor::Vistrane::Engine {

void KEffectManager::setOpenGLVersion(int major, int minor) {
    m_majorVersion = major;
    m_minorVersion = minor;
}

void KEffectManager::getOpenGLVersion(int& major, int& minor) const {
    major = m_majorVersion;
    minor = m_minorVersion;
}

template <class... Effects>
bool KEffectManager::addEffects() {
    // The fold over && runs from left to right and stops at the first false, so later effects are
    // not even constructed.
    return (addEffect(Effects::registeredName, std::make_unique<Effects>()) && ...);
}

bool KEffectManager::initEffects() {
    if (!addEffects<KImageSmoothTransitionEffect, KMirrorBallPanoBoardEffect, KMirrorBallPanoBoardFrameEffect,
                    KMirrorBallGlowBalloonEffect, KMirrorBallHighlightEffect, KTexturedQuadEffect, KHTexturedQuadEffect,
                    KTextEffect>())
        return false;
    constexpr std::pair versionForThickLines{3, 3};
    // Pairs compare the major number first: 3.2 and the initial 0.0 are below 3.3 and return true
    // without the line effects, while 4.0 goes on to build them.
    return std::pair(m_majorVersion, m_minorVersion) < versionForThickLines ||
           addEffects<KAAThickLineEffect, KAAThickStippleLineEffect>();
}

bool KEffectManager::addEffect(const std::wstring& name, std::unique_ptr<KEffect> effect) {
    // A repeated `initEffects` keeps the effect already built, so pointers from `getEffect` stay
    // valid.
    if (m_effects.contains(name))
        return true;
    if (!effect->init())
        return false;
    m_effects.emplace(name, std::move(effect));
    return true;
}

KEffect* KEffectManager::getEffect(const std::wstring& name) const {
    const auto found = m_effects.find(name);
    return found == m_effects.end() ? nullptr : found->second.get();
}

} // namespace Calvenor::Vistrane::Engine
