/*
 * Declares the renderer that carries out the abstract drawing interface with OpenGL calls on a
 * context the host owns. A caller brackets work with activateContext and deactivateContext, sets
 * state such as masks, depth and blending, and passes plain point and colour arrays to the draw
 * calls. Overlay drawing is a second bracket, which keeps the matrices and depth test it found in
 * members of this class. Parts of the interface have empty bodies here, so calling them leaves
 * both OpenGL and the renderer unchanged.
 */
#pragma once

#include <vistrane/platform/graphics/gl_context.h>
#include <vistrane/render/hardware_renderer.h>

#include <cstddef>

namespace Calvenor::Vistrane::Engine {

/// The renderer on an OpenGL compatibility context of version 3.0 or later (3.2 for splats) that the host has made.
///
///     const GLContext current = currentGLContext();
///     alHardwareRendererOGL renderer(current.device, current.context);
///     renderer.initialize();
///
/// It draws from client memory, so the host leaves no array buffer or vertex array object bound.
class alHardwareRendererOGL : public alHardwareRenderer {
public:
    /// Remembers which context to go back to.
    class GLContextStack {
    public:
        using Context = GLContext;

        /// Records what is current, even when `context` then cannot be made so.
        bool push(const Context& context);
        /// False on an empty stack.
        bool pop();

    private:
        // Last in, first out, so pushes and pops have to nest. A push that returns false has still
        // added an entry and needs its pop as well.
        std::vector<Context> m_previous;
    };

    /// Neither makes the context current nor initialises. Both handles stay the host's.
    alHardwareRendererOGL(HDC device, HGLRC context);
    // Members are destroyed after the destructor's body, m_tempTextures before m_contextStack and
    // m_context. An OpenGL texture still in that list calls glDeleteTextures at that point, so the
    // context has to stay current until then unless the body empties the list.
    ~alHardwareRendererOGL() override;

    /// Always false: EGL and GLX share objects only with a context that is still to be created.
    bool shareGLContext(HGLRC other);

    bool activateContext() override;
    bool deactivateContext() override;

    alHardwareTexture* createTexture(alImage* image, const alSamplerState& sampler, bool managed) override;
    alRenderTarget* createRenderTarget(const std::wstring& name, int width, int height, bool managed) override;
    alHardwareShader* createShader(const std::wstring& name, bool managed) override;

    bool isRenderingSplats() const override { return m_renderingSplats; }
    void setRenderingSplats(bool splats) override;
    bool isRenderingDynamicSizes() const override { return m_renderingDynamicSizes; }
    void setRenderingDynamicSizes(bool dynamic) override { m_renderingDynamicSizes = dynamic; }

    // OpenGL applies the colour mask, the depth mask and the scissor rectangle to clears as well
    // as to draws, so what setColorMask, setDepthMask and setScissorRect left behind matters here
    // unless the body overrides it.
    void clear(bool colour, bool depth, bool stencil, const Color& colourValue, float depthValue,
               unsigned stencilValue) override;
    void setColorMask(int mask) override;
    void setDepthMask(bool write) override;
    void setViewportParameters(int x, int y, int width, int height) override;
    void getViewportParameters(int& x, int& y, int& width, int& height) override;
    void setScissorRect(int x, int y, int width, int height) override;
    void beginFrame() override;
    void endFrame() override;
    void setDepthRange(float nearDepth, float farDepth) override;

    // The arrays are read from the caller's memory while the call runs. With an array buffer
    // bound, OpenGL would take their addresses as offsets into that buffer, which is why none may
    // be bound.
    void drawPrimitive(int mode, const Point* points, const std::vector<alVertexAttribute>& attributes,
                       int count) override;
    void drawPrimitive(int mode, int first, int count) override;

    bool initialize() override;

    // Empty from here to reloadTextures: no texture or shader is released or reloaded by these
    // calls. Each one keeps its OpenGL object until its own clear or destructor runs.
    void onDeviceLost() override {}
    void onDeviceReset() override {}
    void clearAll() override {}
    void eraseAll() override {}
    void clearShaders() override {}
    void clearTextures() override {}
    void reloadShaders() override {}
    void reloadTextures() override {}

    // Must be paired with endOverlayDrawing and not nested: the saved matrices and depth test have
    // one slot each, so a second begin would overwrite the state that the first one found.
    void beginOverlayDrawing() override;
    void beginPointCloudDrawing() override {}
    void endOverlayDrawing() override;
    void endPointCloudDrawing() override {}
    void drawPointCloud(int) override {}
    // Reports success without writing to its argument, so the caller must not read a result from
    // it.
    bool testDevice(long&) override { return true; }
    void setMatrix(const VqProjection& matrix, int which) override;

    void drawGrid(float halfSize, float spacing, const VqTransform& transform, const Color& colour) override;
    void drawLine(const Point* points, const Color* colours, int width) override;
    void drawLine(const Point* points, const Color& colour, int width) override;
    void drawLines(const Point* points, const Color* colours, int count, int width) override;
    void drawPoints(const Point* points, const Color* colours, int count, int stride, int size) override;
    void drawStippledLine(const Point* points, const Color* colours, int factor, int pattern, int width) override;
    void drawCircle(VqVector3T<double> axis, VqVector3T<double> centre, double radius, const Color& colour,
                    int segments, int width) override;
    void drawCircle(Point axis, Point centre, float radius, const Color& colour, int segments, int width) override;
    void drawFilledCircle(Point axis, Point centre, float radius, const Color& colour, int segments) override;
    void drawArc(const VqVector2T<float>& centre, float radius, float startAngle, float endAngle,
                 const double (*matrix)[4], const Color& colour, int segments) override;
    void drawFilledRect(const Point* points, const Color* colours) override;
    void drawFilledRect(const Point* points, const Color& colour) override;
    void drawFilledTriangle(const Point* points, const Color* colours) override;
    void drawFilledTriangle(const Point* points, const Color& colour) override;
    void drawTriangles(const alRenderVert*, int, alHardwareShader*) override {}
    void drawTriangles(const Point* points, const Color* colours, int count) override;
    void drawQuads(const Point* points, const Color* colours, int count) override;
    void drawDebugBounds(const VqBox& box, const Color& colour) override;
    void drawOrientedBounds(const VqOrientedBoundingBox& box, const Color& colour) override;
    void drawDebugRenderTarget(alCamera* camera, alRenderTarget* target) override;

    void setDepthState(const alDepthState& state) override;
    void setBlendState(const alBlendState& state) override;
    // Ignored, like setSamplerState below. Filters and wraps belong to each texture here:
    // createEmptyTexture and loadTextureFromMemory write them as texture parameters.
    void setRasterizerState(const alRasterizerState&) override {}
    void setSamplerState(const alSamplerState&) override {}
    void setDefaultStates() override;

    void drawOrigin(alCamera* camera) override;
    void refreshTextRenderer() override;
    void drawBevelledRect(int x, int y, int width, int height, int radius, const Color& fill, const Color& border,
                          int lineWidth) override;
    void drawTexturedQuad(const Point* points, const TexCoord* texCoords, alHardwareTexture* texture,
                          const std::wstring& shaderName) override;
    void drawTexturedTriangle(const Point* points, const TexCoord* texCoords, alHardwareTexture* texture,
                              const std::wstring& shaderName) override;
    void drawTexturedTriangles(const Point* points, const TexCoord* texCoords, int count,
                               alHardwareShader* shader) override;
    void drawColorRampQuad(const Point* points, const float* rampCoords, alHardwareTexture* ramp) override;
    void drawIcon(const Point* points, const TexCoord* texCoords, const Color& colour,
                  const std::wstring& textureName) override;
    void drawCircle2D(int, int, float, const Color&, const Color&, int, int) override {}
    void drawString(int x, int y, const std::wstring& text, const Color& colour) override;
    void drawMultiColorString(int x, int y, const std::wstring& text, const std::vector<std::wstring>& runs,
                              const std::vector<Color>& colours) override;

    void drawCylinder(float radius, float height, const Point& centre, float azimuth, float tilt) override;
    void drawPolygon(const Point* points, const Color* colours, int count) override;
    void drawTorus(const Point& centre, const Point& axis, float ringRadius, float tubeRadius) override;
    void drawCone(const Point& apex, const Point& axis, float radius1, float radius2, float halfAngle) override;
    void drawSphere(const Point& centre, float radius, const Color& colour, int stacks, int slices) override;
    void drawPolygon(const Point* points, const Color& colour, int count);

    /// The twelve edges of a box. Bit 0, 1, 2 of a corner's number selects its side in x, y, z.
    void drawBoundByCorners(const VqVector3T<double>* corners, const Color& colour);
    // Uses the same numbering: corner 5, binary 101, lies on the second side in x and z and on the
    // first in y. An edge joins two corners whose numbers differ in one bit, so corner 0 meets 1,
    // 2 and 4. Eight corners with three edges each, every edge counted twice, give twelve.
    void drawBoundByCorners(const Point* corners, const Color& colour);

private:
    // Only named here, which is enough to declare a reference to a vector of it. Code that builds
    // or reads the runs needs the full definition.
    struct TextRun;

    // Private in this class, yet a virtual call through the base still arrives here, because
    // access is checked against the type used in the call.
    void setRenderConstants() override;
    void createDefaultStates() override;
    bool initializeDefaultShaders();
    bool createNormalTexture();

    void selectDefaultFont();
    alHardwareTexture* createTempTexture(const VqVector2T<float>& size);
    void drawTextRuns(int x, int y, const std::wstring& text, const std::vector<TextRun>& runs);

    GLContext m_context;
    GLContextStack m_contextStack;

    /// What `beginOverlayDrawing` found.
    VqProjection m_savedProjection;
    VqTransform m_savedModelView;
    bool m_depthTestWasOn = false;

    std::vector<std::unique_ptr<alHardwareTexture>> m_tempTextures; ///< For text; one for each size.
    std::size_t m_tempTextureBytes = 0;
};

} // namespace Calvenor::Vistrane::Engine
