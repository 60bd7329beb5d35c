/*
 * Compiles GLSL sources into one program and passes values to its uniforms. `addShaders` runs the
 * whole build: it creates the program, compiles and attaches the stages, lets the derived class
 * bind its attribute locations, and links. A derived `init` then has `findUniforms` store the
 * locations. `Uniform::set` writes to whichever program is in use, so it belongs between
 * `beginEffect` and `endEffect` of its own effect.
 */
#include <vistrane/effects/effect.h>

#include <vistrane/render/gl.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

void Uniform::set(int value) const {
    glUniform1i(location, value);
}

void Uniform::set(float value) const {
    glUniform1f(location, value);
}

void Uniform::set(const VqVector3f& value) const {
    glUniform3fv(location, 1, value.data());
}

void Uniform::set(const VqVector4f& value) const {
    glUniform4fv(location, 1, value.data());
}

void Uniform::set(const VqProjection& value) const {
    std::array<float, 16> columns;
    value.convertToFloatPtr(columns.data());
    // GL_FALSE means no transposition, so the 16 floats must arrive column by column.
    glUniformMatrix4fv(location, 1, GL_FALSE, columns.data());
}

void KEffect::beginEffect() const {
    glUseProgram(m_program.name());
}

void KEffect::endEffect() const {
    glUseProgram(0);
}

void KEffect::bindAttributes(Attributes attributes) const {
    // A binding takes effect at the next link, which is why `addShaders` asks for it before
    // `linkShaderProgram`.
    glBindAttribLocation(m_program.name(), 0, "vertexIn");
    if (attributes != Attributes::Position)
        glBindAttribLocation(m_program.name(), 1,
                             attributes == Attributes::PositionAndNormal ? "normalIn" : "texCoordIn");
}

bool KEffect::addShaders(const char* vertexSource, const char* fragmentSource, const char* geometrySource) {
    // The order matters: each stage is attached to the program as soon as it compiles, so the
    // program has to exist first. The chain stops at the first failure, and a null
    // `geometrySource` skips its stage.
    if (!createShaderProgram() || !addVertexShader(vertexSource) || !addFragmentShader(fragmentSource) ||
        (geometrySource && !addGeometryShader(geometrySource)))
        return false;
    bindAttributeLocation();
    return linkShaderProgram();
}

bool KEffect::createShaderProgram() {
    if (!ensureGLEntryPoints())
        return false;
    m_program = GLObject<GLKind::Program>(glCreateProgram());
    return static_cast<bool>(m_program);
}

bool KEffect::addVertexShader(const char* source) {
    return addShader(m_vertex, GL_VERTEX_SHADER, source);
}

bool KEffect::addFragmentShader(const char* source) {
    return addShader(m_fragment, GL_FRAGMENT_SHADER, source);
}

bool KEffect::addGeometryShader(const char* source) {
    return addShader(m_geometry, GL_GEOMETRY_SHADER, source);
}

bool KEffect::addShader(Shader& shader, unsigned stage, const char* source) {
    // The assignment deletes the shader of an earlier build. OpenGL keeps a deleted shader alive
    // while it is attached to a program.
    shader = Shader(glCreateShader(stage));
    if (!shader)
        return false;
    glShaderSource(shader.name(), 1, &source, nullptr);
    glCompileShader(shader.name());
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader.name(), GL_COMPILE_STATUS, &compiled);
    if (compiled)
        glAttachShader(m_program.name(), shader.name());
    return compiled;
}

bool KEffect::linkShaderProgram() {
    glLinkProgram(m_program.name());
    return programHas(GL_LINK_STATUS);
}

bool KEffect::validateShaderProgram() const {
    glValidateProgram(m_program.name());
    return programHas(GL_VALIDATE_STATUS);
}

bool KEffect::programHas(unsigned status) const {
    // A query that fails writes nothing, so the initial GL_FALSE makes it count as "no".
    GLint value = GL_FALSE;
    glGetProgramiv(m_program.name(), status, &value);
    return value;
}

int KEffect::GetUniformVariableHandle(const char* name) const {
    return glGetUniformLocation(m_program.name(), name);
}

bool KEffect::findUniforms(std::span<const NamedUniform> uniforms) const {
    // A name that the linked program lacks gets location -1, and OpenGL silently ignores values
    // set there.
    for (const auto& [name, uniform] : uniforms)
        uniform.location = GetUniformVariableHandle(name);
    return true;
}

} // namespace Calvenor::Vistrane::Engine
