#pragma once

#include <vistrane/effects/effect.h>

#include <map>
#include <memory>
#include <string>

namespace Calvenor::Vistrane::Engine {

/// Builds the screen effects for one context and owns them. The host makes one and hands it to its drawers, which it
/// must outlast; a drawer draws nothing of what needs a missing effect. Use and destroy it with that context current.
///
///     KEffectManager effects;
///     effects.setOpenGLVersion(4, 5);
///     effects.initEffects();
///     lines.setEffectManager(&effects);
class KEffectManager {
public:
    KEffectManager() = default;
    virtual ~KEffectManager() = default;
    KEffectManager(const KEffectManager&) = delete;
    KEffectManager& operator=(const KEffectManager&) = delete;

    /// Call it before `initEffects`: the two thick-line effects are built for 3.3 and later only. 0.0 at first.
    void setOpenGLVersion(int major, int minor);
    void getOpenGLVersion(int& major, int& minor) const;

    /// Builds every effect that has a `registeredName` and is not registered yet. The first that fails ends it with
    /// false; those before it stay.
    bool initEffects();

    /// The effect of the class with exactly that `registeredName`, or null.
    KEffect* getEffect(const std::wstring& name) const;

private:
    template <class... Effects>
    bool addEffects();
    bool addEffect(const std::wstring& name, std::unique_ptr<KEffect> effect);

    std::map<std::wstring, std::unique_ptr<KEffect>> m_effects;
    int m_majorVersion = 0;
    int m_minorVersion = 0;
};

} // namespace Calvenor::Vistrane::Engine
