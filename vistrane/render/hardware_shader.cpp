/*
 * Builds an OpenGL program from source texts and feeds it uniforms and textures. loadShader
 * compiles the stages, links them and records the program's samplers; from then on beginUse and
 * endUse bracket a draw, with the setters in between. Setters by name look up a location and pass
 * it to their counterparts by handle, which go straight to OpenGL. findSamplers and setSampler
 * both go through pointSamplerAt, which keeps recorded samplers of different types off the same
 * unit. The flag m_loaded gates lookups and use, while m_failed outlives clear and stops further
 * attempts to build.
 */
#include <vistrane/render/hardware_shader.h>

#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_texture.h>

#include <algorithm>
#include <array>

namespace Calvenor::Vistrane::Engine {
namespace {

// OpenGL's own answer for an unknown name. Cast to UniformHandle it becomes 4294967295 where
// unsigned has 32 bits, which is noUniform.
constexpr int noLocation = -1;

void report(std::wstring& errors, const std::wstring& message) {
    errors += L"alHardShaderOpenGL::loadShader() " + message + L".\n";
}

std::wstring stageName(GLenum stage) {
    switch (stage) {
    case GL_VERTEX_SHADER:
        return L"Vertex";
    case GL_FRAGMENT_SHADER:
        return L"Fragment";
    case GL_GEOMETRY_SHADER:
        return L"Geometry";
    default:
        return L"Unknown";
    }
}

GLint programValue(GLuint program, GLenum name) {
    GLint value = 0;
    glGetProgramiv(program, name, &value);
    return value;
}

bool isSamplerType(GLenum type) {
    return type == GL_SAMPLER_1D || type == GL_SAMPLER_2D || type == GL_SAMPLER_3D || type == GL_SAMPLER_CUBE;
}

void sendMatrix(int handle, const VqProjection& matrix, GLboolean transpose) {
    std::array<float, 16> values;
    matrix.convertToFloatPtr(values.data());
    glUniformMatrix4fv(handle, 1, transpose, values.data());
}

} // namespace

// Does not touch a program already built: loadShader returns early while m_loaded is set, so new
// texts take effect only after clear.
bool alHardwareShader::setShaders(const char* vertex, const char* fragment, const char* geometry) {
    m_vertexSource = vertex ? vertex : "";
    m_fragmentSource = fragment ? fragment : "";
    m_geometrySource = geometry ? geometry : "";
    return true;
}

alHardwareShaderOGL::~alHardwareShaderOGL() {
    alHardwareShaderOGL::clear();
}

// An error already pending is caught first, so that later glFailed checks speak for this program's
// own calls. If both the vertex and fragment texts are broken, the first call adds two messages
// and sets m_failed; a second call returns false at once and adds none.
bool alHardwareShaderOGL::loadShader(std::wstring& errors) {
    if (glFailed())
        return false;
    if (m_loaded)
        return true;
    // Under GLEW glCreateProgram is a function pointer, null when the entry point was not loaded,
    // so it is tested before it is called.
    if (m_failed || m_vertexSource.empty() || m_fragmentSource.empty() || !glCreateProgram)
        return false;
    // Deletes the half-built program. A compile or link failure has set m_failed by now, but an
    // OpenGL error from glCreateProgram or glLinkProgram has not, so that case may be tried again.
    if (!compileAndLink(errors)) {
        clear();
        return false;
    }
    // Has to come before findSamplers: getLocation answers -1 until m_loaded is set. The program
    // must also be in use there, because glUniform1i writes to the current program.
    m_loaded = true;
    glUseProgram(m_program);
    findSamplers();
    glUseProgram(0);
    return !glFailed();
}

bool alHardwareShaderOGL::compileAndLink(std::wstring& errors) {
    m_program = glCreateProgram();
    if (glFailed() || !m_program)
        return false;
    // Every stage is tried, so that one call reports all that are broken.
    m_failed |= !compileStage(m_vertexSource, GL_VERTEX_SHADER, errors);
    m_failed |= !compileStage(m_fragmentSource, GL_FRAGMENT_SHADER, errors);
    m_failed |= !compileStage(m_geometrySource, GL_GEOMETRY_SHADER, errors);
    if (m_failed || !configureGeometryStage(errors))
        return false;

    // Linking comes after the geometry parameters because they take effect only at the next link.
    glLinkProgram(m_program);
    if (glFailed())
        return false;
    m_failed = !programValue(m_program, GL_LINK_STATUS);
    if (m_failed)
        report(errors, L"Cannot link shader program");
    return !m_failed;
}

bool alHardwareShaderOGL::compileStage(const std::string& source, unsigned stage, std::wstring& errors) {
    // No text counts as success, which is how a program without a geometry stage gets through.
    if (source.empty())
        return true;
    const GLuint shader = glCreateShader(stage);
    if (glFailed())
        return false;
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        glAttachShader(m_program, shader);
    else
        report(errors, L"Cannot compile " + stageName(stage) + L" shader");
    glDeleteShader(shader); // An attached stage lasts as long as its program.
    return !glFailed() && compiled;
}

bool alHardwareShaderOGL::configureGeometryStage(std::wstring& errors) {
    if (m_geometrySource.empty())
        return true;
    // Sets m_failed, and nothing in this class resets it, so supplying the types after a failed
    // load comes too late.
    if (m_inputGeometryType == unset || m_outputGeometryType == unset) {
        report(errors, L"Invalid input or output geometry type specified");
        m_failed = true;
        return false;
    }
    // Without the extension, the stage's own layout qualifiers say the same.
    if (GLEW_EXT_geometry_shader4) {
        glProgramParameteriEXT(m_program, GL_GEOMETRY_INPUT_TYPE_EXT, m_inputGeometryType);
        glProgramParameteriEXT(m_program, GL_GEOMETRY_OUTPUT_TYPE_EXT, m_outputGeometryType);
        glProgramParameteriEXT(m_program, GL_GEOMETRY_VERTICES_OUT_EXT, m_maxVerticesOut);
    }
    return !glFailed();
}

// The sampler records hold locations of the deleted program, so they go with it. m_failed stays as
// it is, and a second call finds nothing to delete.
bool alHardwareShaderOGL::clear() {
    if (m_program)
        glDeleteProgram(m_program);
    m_program = 0;
    m_loaded = false;
    m_samplers.clear();
    return true;
}

bool alHardwareShaderOGL::beginUse() {
    if (m_loaded)
        glUseProgram(m_program);
    return m_loaded;
}

bool alHardwareShaderOGL::endUse() {
    if (!m_loaded)
        return false;
    glUseProgram(0);
    // The list borrows its textures, so each must live until here. Every unbind also returns a
    // unit to the renderer, and the list is emptied so that the next use starts with room for
    // eight.
    for (alHardwareTexture* texture : m_keptTextures)
        texture->unbindTexture();
    m_keptTextures.clear();
    return true;
}

void alHardwareShaderOGL::findSamplers() {
    std::string name(static_cast<std::size_t>(programValue(m_program, GL_ACTIVE_UNIFORM_MAX_LENGTH)), '\0');
    for (int i = programValue(m_program, GL_ACTIVE_UNIFORMS) - 1; i >= 0; --i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(m_program, i, static_cast<GLsizei>(name.size()), nullptr, &size, &type, name.data());
        if (!isSamplerType(type))
            continue;
        Sampler& sampler = m_samplers.emplace_back(Sampler{getLocation(name.c_str()), type, 0});
        glGetUniformiv(m_program, sampler.location, &sampler.unit); // The source may have chosen one.
    }
    // A separate pass, since a clash can be seen only once all samplers are in the list.
    // pointSamplerAt changes units but not the list's size, so the loop's reference stays valid.
    for (const Sampler& sampler : m_samplers)
        pointSamplerAt(sampler.location, sampler.unit);
}

// OpenGL rejects a draw in which samplers of different types share a unit, even ones that nobody has set. So whatever
// other type is on the unit moves to a unit of its own at the top of the range, where nothing is bound.
void alHardwareShaderOGL::pointSamplerAt(int location, int unit) {
    glUniform1i(location, unit);
    const auto pointed = std::ranges::find(m_samplers, location, &Sampler::location);
    if (pointed == m_samplers.end())
        return;
    pointed->unit = unit;
    for (int i = 0; i < std::ssize(m_samplers); ++i) {
        Sampler& other = m_samplers[i];
        if (other.unit == unit && other.type != pointed->type) {
            // The index gives each sampler its own reserve unit. Take a limit of 32 units, a 2D
            // sampler at index 0 and a cube sampler at index 1, both on unit 0: pointing the first
            // at 0 sends the second to 32 - 1 - 1 = 30. Samplers of one type may share a unit and
            // are left alone.
            other.unit = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) - 1 - i;
            glUniform1i(other.location, other.unit);
        }
    }
}

bool alHardwareShaderOGL::setSampler(int handle, alHardwareTexture* texture, bool keep) {
    // The cast turns away a null pointer as well as a texture of another kind. All checks precede
    // the bind, so a refusal takes no unit and leaves nothing to undo.
    if (!m_loaded || !dynamic_cast<alHardwareTextureOGL*>(texture) ||
        (keep && std::ssize(m_keptTextures) >= maxKeptTextures))
        return false;
    // Binding comes first because it assigns the unit that getTextureUnit reads below.
    texture->bindTexture();
    if (keep)
        m_keptTextures.push_back(texture);
    pointSamplerAt(handle, texture->getTextureUnit());
    return true;
}

bool alHardwareShaderOGL::setSampler(const char* name, alHardwareTexture* texture, bool keep) {
    const int location = getLocation(name);
    return location != noLocation && setSampler(location, texture, keep);
}

int alHardwareShaderOGL::getLocation(const char* name) {
    return m_loaded ? glGetUniformLocation(m_program, name) : noLocation;
}

int alHardwareShaderOGL::getAttributeLocation(const char* name) {
    return m_loaded ? glGetAttribLocation(m_program, name) : noLocation;
}

// A missing uniform's handle turns back into -1 when passed to a setter by handle, and OpenGL
// silently ignores that location.
bool alHardwareShaderOGL::alGetUniformHandle(const char* name, UniformHandle& handle) {
    handle = static_cast<UniformHandle>(getLocation(name));
    return handle != noUniform;
}

bool alHardwareShaderOGL::findHandles(std::initializer_list<std::pair<const char*, UniformHandle*>> handles) {
    bool foundAll = true;
    for (const auto& [name, handle] : handles)
        foundAll &= alGetUniformHandle(name, *handle);
    return foundAll;
}

// True means that the program has the uniform, not that OpenGL accepted the value. The lookup is
// repeated on each call, which the setters by handle avoid.
template <class Setter>
bool alHardwareShaderOGL::setByName(const char* name, Setter set) {
    const int location = getLocation(name);
    if (location != noLocation)
        set(location);
    return location != noLocation;
}

bool alHardwareShaderOGL::setInt(const char* name, int value) {
    return setByName(name, [&](int handle) { setInth(handle, value); });
}

bool alHardwareShaderOGL::setIntArray(const char* name, const int* values, int count) {
    return setByName(name, [&](int handle) { setIntArrayh(handle, values, count); });
}

bool alHardwareShaderOGL::setFloat(const char* name, float value) {
    return setByName(name, [&](int handle) { setFloath(handle, value); });
}

bool alHardwareShaderOGL::setFloatArray(const char* name, const float* values, int count) {
    return setByName(name, [&](int handle) { setFloatArrayh(handle, values, count); });
}

bool alHardwareShaderOGL::setVector3(const char* name, const VqVector3f& value) {
    return setByName(name, [&](int handle) { setVector3h(handle, value); });
}

bool alHardwareShaderOGL::setVector3Array(const char* name, const VqVector3f* values, int count) {
    return setByName(name, [&](int handle) { setVector3Arrayh(handle, values, count); });
}

bool alHardwareShaderOGL::setVector4(const char* name, const VqVector4f& value) {
    return setByName(name, [&](int handle) { setVector4h(handle, value); });
}

bool alHardwareShaderOGL::setVector4Array(const char* name, const VqVector4f* values, int count) {
    return setByName(name, [&](int handle) { setVector4Arrayh(handle, values, count); });
}

bool alHardwareShaderOGL::setMatrix4(const char* name, const VqProjection& value) {
    return setByName(name, [&](int handle) { setMatrix4h(handle, value); });
}

bool alHardwareShaderOGL::setMatrix4Tranpose(const char* name, const VqProjection& value) {
    return setByName(name, [&](int handle) { setMatrix4Tranposeh(handle, value); });
}

void alHardwareShaderOGL::setInth(int handle, int value) {
    glUniform1i(handle, value);
}

void alHardwareShaderOGL::setIntArrayh(int handle, const int* values, int count) {
    glUniform1iv(handle, count, values);
}

void alHardwareShaderOGL::setFloath(int handle, float value) {
    glUniform1f(handle, value);
}

void alHardwareShaderOGL::setFloatArrayh(int handle, const float* values, int count) {
    glUniform1fv(handle, count, values);
}

void alHardwareShaderOGL::setVector2h(int handle, const VqVector2f& value) {
    glUniform2f(handle, value.x, value.y);
}

void alHardwareShaderOGL::setVector3h(int handle, const VqVector3f& value) {
    glUniform3fv(handle, 1, value.data());
}

void alHardwareShaderOGL::setVector3Arrayh(int handle, const VqVector3f* values, int count) {
    // The count is in vectors: 4 of them send 12 floats. The cast relies on VqVector3f being three
    // packed floats with no padding.
    glUniform3fv(handle, count, reinterpret_cast<const float*>(values));
}

void alHardwareShaderOGL::setVector4h(int handle, const VqVector4f& value) {
    glUniform4fv(handle, 1, value.data());
}

void alHardwareShaderOGL::setVector4Arrayh(int handle, const VqVector4f* values, int count) {
    glUniform4fv(handle, count, reinterpret_cast<const float*>(values));
}

void alHardwareShaderOGL::setMatrix3h(int handle, const VqRotationMatrix& value) {
    std::array<float, 9> columns;
    value.convertToFloatPtr(columns.data());
    // Sends nine floats as three array elements of three, so floats 3 to 5 become element 1. A
    // mat3 uniform would reject this call.
    glUniform3fv(handle, 3, columns.data());
}

void alHardwareShaderOGL::setMatrix4h(int handle, const VqProjection& value) {
    sendMatrix(handle, value, GL_FALSE);
}

void alHardwareShaderOGL::setMatrix4Tranposeh(int handle, const VqProjection& value) {
    sendMatrix(handle, value, GL_TRUE);
}

} // namespace Calvenor::Vistrane::Engine
