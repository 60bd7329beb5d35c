#pragma once

#include <vistrane/effects/gl_object.h>
#include <vistrane/platform/math/projection.h>

#include <initializer_list>
#include <span>
#include <utility>

namespace Calvenor::Vistrane::Engine {

/// One uniform of an effect. Setting it needs that effect in use. A sampler takes the number of a texture unit.
struct Uniform {
    void set(int value) const;
    void set(float value) const;
    void set(const VqVector3f& value) const;
    void set(const VqVector4f& value) const;
    void set(const VqProjection& value) const;

    int location = -1; ///< -1 until the effect is built.
};

/// A uniform with its name in the GLSL source.
using NamedUniform = std::pair<const char*, Uniform&>;

/// A screen effect: one GLSL program of the library's own, apart from the renderer's programs. Attribute 0 is the
/// position; attribute 1, where there is one, the texture coordinate or the normal.
///
/// Every operation, the destructor included, needs the context in which the effect was built.
class KEffect {
public:
    KEffect() = default;
    virtual ~KEffect() = default;
    KEffect(const KEffect&) = delete;
    KEffect& operator=(const KEffect&) = delete;

    /// Builds the program and finds its uniforms. `KEffectManager` does this for the effects that it registers.
    virtual bool init() = 0;

    void beginEffect() const;
    /// Leaves no program in use.
    void endEffect() const;

protected:
    enum class Attributes { Position, PositionAndTexCoord, PositionAndNormal };

    /// Called between compiling and linking.
    virtual void bindAttributeLocation() = 0;
    void bindAttributes(Attributes attributes) const;

    /// Compiles and links a new program. `geometrySource` may be null.
    bool addShaders(const char* vertexSource, const char* fragmentSource, const char* geometrySource = nullptr);
    bool linkShaderProgram();
    /// Whether the program could run in the present state of the context.
    bool validateShaderProgram() const;

    int GetUniformVariableHandle(const char* name) const;
    /// Always true, since a driver may drop a uniform that has no effect.
    bool findUniforms(std::span<const NamedUniform> uniforms) const;
    bool findUniforms(std::initializer_list<NamedUniform> uniforms) const { return findUniforms(std::span(uniforms)); }

private:
    using Shader = GLObject<GLKind::Shader>;

    bool createShaderProgram();
    bool addVertexShader(const char* source);
    bool addFragmentShader(const char* source);
    bool addGeometryShader(const char* source);
    bool addShader(Shader& shader, unsigned stage, const char* source);
    bool programHas(unsigned status) const;

    GLObject<GLKind::Program> m_program;
    Shader m_vertex;
    Shader m_fragment;
    Shader m_geometry;
};

} // namespace Calvenor::Vistrane::Engine
