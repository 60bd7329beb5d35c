/*
 * Switches to the renderer's OpenGL context and back, prepares what drawing depends on, and
 * creates textures, render targets and shaders. Context switches go through a stack, so
 * activateContext and deactivateContext are called in pairs. initialize needs a current context
 * and does its work until it has succeeded once. New objects pass through handOver, where the
 * managed flag decides whether the renderer or the caller owns them.
 */
#include <vistrane/platform/math/normals.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/render/hardware_shader.h>
#include <vistrane/render/image.h>
#include <vistrane/render/render_target.h>

#include <cstring>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr int normalTextureSide = 128;
// The texture holds 128 * 128 = 16384 texels, and there must be one for each normal index.
static_assert(normalTextureSide * normalTextureSide >= NormalUtils::normalCount);

bool contextDescribesItself() {
    for (const GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) {
        if (!glGetString(name))
            return false;
    }
    // The values are discarded. The queries are made so that a failing one leaves an error for
    // glFailed to find.
    for (const GLenum limit :
         {GL_MAX_TEXTURE_SIZE, GL_MAX_VERTEX_UNIFORM_COMPONENTS, GL_MAX_FRAGMENT_UNIFORM_COMPONENTS})
        glInteger(limit);
    return !glFailed();
}

/// Hands a new object to the renderer's list or to the caller.
template <class T, class List>
T* handOver(std::unique_ptr<T> object, bool managed, List& list) {
    object->setManaged(managed);
    // An unmanaged object is in no list, so the caller has to delete it.
    if (!managed)
        return object.release();
    // The plain pointer is taken before the move, which leaves the unique_ptr empty.
    T* const registered = object.get();
    list.push_back(std::move(object));
    return registered;
}

} // namespace

bool alHardwareRendererOGL::GLContextStack::push(const Context& context) {
    // Recorded before the switch, so even a failed push leaves an entry that a pop has to take
    // off.
    m_previous.push_back(currentGLContext());
    return makeGLContextCurrent(context);
}

bool alHardwareRendererOGL::GLContextStack::pop() {
    if (m_previous.empty())
        return false;
    const Context previous = m_previous.back();
    m_previous.pop_back();
    return makeGLContextCurrent(previous);
}

alHardwareRendererOGL::alHardwareRendererOGL(HDC device, HGLRC context)
    : alHardwareRenderer(L"OpenGL Renderer", RenderType::OpenGL), m_context{device, context} {
    selectDefaultFont();
    alHardwareRendererOGL::setRenderConstants();
    alHardwareRendererOGL::createDefaultStates();
    // initialize gives up when an error is pending, so errors raised during construction must not
    // be left behind.
    dropGLErrors();
}

alHardwareRendererOGL::~alHardwareRendererOGL() = default;

bool alHardwareRendererOGL::shareGLContext(HGLRC) {
    return false;
}

bool alHardwareRendererOGL::activateContext() {
    return m_contextStack.push(m_context);
}

bool alHardwareRendererOGL::deactivateContext() {
    return m_contextStack.pop();
}

bool alHardwareRendererOGL::initialize() {
    if (glFailed())
        return false;
    // The steps stop at the first failure, and the entry points come first because the later steps
    // call them. After a failure m_initialized stays false, and the next call runs the whole
    // sequence again.
    if (!m_initialized)
        m_initialized = loadGLEntryPoints() && !glFailed() && contextDescribesItself() && initializeDefaultShaders() &&
                        createNormalTexture() && !glFailed();
    return m_initialized;
}

bool alHardwareRendererOGL::createNormalTexture() {
    alImage image;
    image.setName(L"Normal Tex");
    unsigned char* texels = image.create(ImageFormat::RGB32F, normalTextureSide, normalTextureSide, 1, 1, 1);
    if (!texels)
        return false;
    // Index 300 lands in row 2, column 44, since 2 * 128 + 44 = 300.
    for (int index = 0; index < normalTextureSide * normalTextureSide; ++index)
        std::memcpy(texels + index * sizeof(VqVector3f), &NormalUtils::normalForIndex(index), sizeof(VqVector3f));
    // Neighbouring texels hold separate table entries, so filtering must not blend them. The
    // texture is unmanaged because m_normalTexture owns it.
    m_normalTexture.reset(createTexture(&image, alSamplerState::nearestClamped(), false));
    return m_normalTexture != nullptr;
}

void alHardwareRendererOGL::setRenderingSplats(bool splats) {
    m_renderingSplats = splats;
    initializeDefaultShaders();
}

alHardwareTexture* alHardwareRendererOGL::createTexture(alImage* image, const alSamplerState& sampler, bool managed) {
    if (!image)
        return nullptr;
    auto texture = std::make_unique<alHardwareTextureOGL>(image->getName(), this);
    // If loading fails, the unique_ptr destroys the texture and nothing has been registered.
    return texture->loadTextureFromMemory(*image, sampler) ? handOver(std::move(texture), managed, m_textures)
                                                           : nullptr;
}

alRenderTarget* alHardwareRendererOGL::createRenderTarget(const std::wstring& name, int width, int height,
                                                          bool managed) {
    auto target = std::make_unique<alRenderTargetOGL>(name, width, height, this);
    return target->createFrameBuffer() ? handOver(std::move(target), managed, m_renderTargets) : nullptr;
}

alHardwareShader* alHardwareRendererOGL::createShader(const std::wstring& name, bool managed) {
    return handOver(std::make_unique<alHardwareShaderOGL>(name), managed, m_shaders);
}

} // namespace Calvenor::Vistrane::Engine
