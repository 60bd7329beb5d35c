#pragma once

#include <vistrane/platform/graphics/raster_font.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/oriented_box.h>
#include <vistrane/platform/math/projection.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/math/vector.h>
#include <vistrane/render/render_states.h>
#include <vistrane/render/shader_names.h>

#include <memory>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class alCamera;
class alHardwareShader;
class alHardwareTexture;
class alImage;
class alRenderTarget;
struct alRenderVert;

/// The choices of `alHardwareRenderer::setMatrix`.
namespace MatrixStack {
enum : int { Projection = 0, ModelView = 1 };
}

/// The bits of `alHardwareRenderer::setFont`.
namespace FontStyle {
enum : unsigned { Regular = 0, Bold = 1, Italic = 2, Underline = 4, StrikeOut = 16 };
}

/// The values of `alHardwareRenderer::getRenderType`.
namespace RenderType {
enum : int { OpenGL = 1 };
}

struct alMaterial {
    std::wstring name;
};

/// The device through which everything is drawn, and the registry of its programs, textures and targets.
///
/// It takes no locks: use it, and destroy it, on the thread on which its context is current. Drawing reads the
/// caller's arrays during the call only and reports nothing. Line width and point size stay as last set.
class alHardwareRenderer {
public:
    using Point = VqVector3T<float>;
    using Color = VqVector4T<float>; ///< Red, green, blue and alpha from 0 to 1.
    using TexCoord = VqVector2T<float>;

    virtual ~alHardwareRenderer();
    alHardwareRenderer(const alHardwareRenderer&) = delete;
    alHardwareRenderer& operator=(const alHardwareRenderer&) = delete;

    /// Makes this device's context current. Calls nest; each needs its `deactivateContext`, even after a failure.
    virtual bool activateContext() = 0;
    /// Makes current again what was so before the matching `activateContext`.
    virtual bool deactivateContext() = 0;

    /// With `managed` the renderer owns what a factory makes, otherwise the caller does. Null on failure.
    virtual alHardwareTexture* createTexture(alImage* image, const alSamplerState& sampler, bool managed) = 0;
    virtual alRenderTarget* createRenderTarget(const std::wstring& name, int width, int height, bool managed) = 0;
    virtual alHardwareShader* createShader(const std::wstring& name, bool managed) = 0;
    virtual alMaterial* createMaterial(const std::wstring& name, bool managed);

    virtual bool isRenderingSplats() const = 0;
    /// Chooses between square points and discs that face along their normals. Replaces the two point programs.
    virtual void setRenderingSplats(bool splats) = 0;
    virtual bool isRenderingDynamicSizes() const = 0;
    virtual void setRenderingDynamicSizes(bool dynamic) = 0;

    virtual void clear(bool colour, bool depth, bool stencil, const Color& colourValue, float depthValue,
                       unsigned stencilValue) = 0;
    /// Takes `ColorMask` bits.
    virtual void setColorMask(int mask) = 0;
    virtual void setDepthMask(bool write) = 0;
    virtual void setViewportParameters(int x, int y, int width, int height) = 0;
    virtual void getViewportParameters(int& x, int& y, int& width, int& height) = 0;
    /// Does not switch the scissor test on.
    virtual void setScissorRect(int x, int y, int width, int height) = 0;
    /// Programs set the size of points only between these two.
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
    virtual void setDepthRange(float nearDepth, float farDepth) = 0;

    /// Draws with the program in use.
    virtual void drawPrimitive(int mode, const Point* points, const std::vector<alVertexAttribute>& attributes,
                               int count) = 0;
    /// Draws from the arrays that the caller has set up.
    virtual void drawPrimitive(int mode, int first, int count) = 0;

    /// Builds the default programs and the normal texture, once. The context must be current. A device error left
    /// by earlier code makes the answer false; a failed call may be repeated.
    virtual bool initialize() = 0;

    /// Hooks for devices that can lose their resources; an OpenGL device has nothing to do in them.
    virtual void onDeviceLost() = 0;
    virtual void onDeviceReset() = 0;
    virtual void clearAll() = 0;
    virtual void eraseAll() = 0;
    virtual void clearShaders() = 0;
    virtual void clearTextures() = 0;
    virtual void reloadShaders() = 0;
    virtual void reloadTextures() = 0;

    /// Until `endOverlayDrawing`, coordinates are pixels from the top left of the viewport, without a depth test.
    /// These brackets do not nest.
    virtual void beginOverlayDrawing() = 0;
    /// The three point-cloud operations do nothing on an OpenGL device: the project draws the points.
    virtual void beginPointCloudDrawing() = 0;
    virtual void endOverlayDrawing() = 0;
    virtual void endPointCloudDrawing() = 0;
    virtual void drawPointCloud(int) = 0;
    /// Whether the device is usable, which an OpenGL device always is.
    virtual bool testDevice(long& status) = 0;
    /// Loads a `MatrixStack`, which stays selected. Any other number loads the stack that is selected already.
    virtual void setMatrix(const VqProjection& matrix, int which) = 0;

    /// A square grid in the plane z = 0 of `transform`, with brighter and wider axes. Leaves blending off.
    virtual void drawGrid(float halfSize, float spacing, const VqTransform& transform, const Color& colour) = 0;
    virtual void drawLine(const Point* points, const Color* colours, int width) = 0;
    virtual void drawLine(const Point* points, const Color& colour, int width) = 0;
    /// One connected strip.
    virtual void drawLines(const Point* points, const Color* colours, int count, int width) = 0;
    /// `stride` applies to both arrays. Without `colours` the points take the current colour.
    virtual void drawPoints(const Point* points, const Color* colours, int count, int stride, int size) = 0;
    virtual void drawStippledLine(const Point* points, const Color* colours, int factor, int pattern, int width) = 0;
    virtual void drawCircle(VqVector3T<double> axis, VqVector3T<double> centre, double radius, const Color& colour,
                            int segments, int width) = 0;
    virtual void drawCircle(Point axis, Point centre, float radius, const Color& colour, int segments, int width) = 0;
    virtual void drawFilledCircle(Point axis, Point centre, float radius, const Color& colour, int segments) = 0;
    /// An arc in the plane z = 0, angles in radians, placed by a matrix whose last row translates.
    virtual void drawArc(const VqVector2T<float>& centre, float radius, float startAngle, float endAngle,
                         const double (*matrix)[4], const Color& colour, int segments) = 0;
    virtual void drawFilledRect(const Point* points, const Color* colours) = 0;
    virtual void drawFilledRect(const Point* points, const Color& colour) = 0;
    virtual void drawFilledTriangle(const Point* points, const Color* colours) = 0;
    virtual void drawFilledTriangle(const Point* points, const Color& colour) = 0;
    /// Draws nothing on an OpenGL device.
    virtual void drawTriangles(const alRenderVert*, int, alHardwareShader*) = 0;
    /// Here and below, `count` counts vertices.
    virtual void drawTriangles(const Point* points, const Color* colours, int count) = 0;
    virtual void drawQuads(const Point* points, const Color* colours, int count) = 0;
    virtual void drawDebugBounds(const VqBox& box, const Color& colour) = 0;
    virtual void drawOrientedBounds(const VqOrientedBoundingBox& box, const Color& colour) = 0;
    /// Shows the target's textures side by side across the top half of the camera's view.
    virtual void drawDebugRenderTarget(alCamera* camera, alRenderTarget* target) = 0;

    /// These two apply the record and remember it as the current one.
    virtual void setDepthState(const alDepthState& state) = 0;
    virtual void setBlendState(const alBlendState& state) = 0;
    /// An OpenGL device ignores these two: a sampler takes effect when its texture is made.
    virtual void setRasterizerState(const alRasterizerState&) = 0;
    virtual void setSamplerState(const alSamplerState&) = 0;
    /// Applies the default depth and blend records.
    virtual void setDefaultStates() = 0;

    /// An axis tripod in the lower left corner. Leaves the camera's matrices loaded and the depth test off.
    virtual void drawOrigin(alCamera* camera) = 0;
    /// Runs the text path once without changing a pixel.
    virtual void refreshTextRenderer() = 0;
    /// A panel with rounded corners, in overlay coordinates.
    virtual void drawBevelledRect(int x, int y, int width, int height, int radius, const Color& fill,
                                  const Color& border, int lineWidth) = 0;
    /// The named program reads the texture as "tex". Nothing is drawn when the program is missing.
    virtual void drawTexturedQuad(const Point* points, const TexCoord* texCoords, alHardwareTexture* texture,
                                  const std::wstring& shaderName) = 0;
    virtual void drawTexturedTriangle(const Point* points, const TexCoord* texCoords, alHardwareTexture* texture,
                                      const std::wstring& shaderName) = 0;
    /// Draws with a program that the caller has begun, **and ends that use**.
    virtual void drawTexturedTriangles(const Point* points, const TexCoord* texCoords, int count,
                                       alHardwareShader* shader) = 0;
    /// A quad with one position along a one-dimensional texture for each corner.
    virtual void drawColorRampQuad(const Point* points, const float* rampCoords, alHardwareTexture* ramp) = 0;
    /// A tinted quad of a registered texture, in which pure cyan is transparent.
    virtual void drawIcon(const Point* points, const TexCoord* texCoords, const Color& colour,
                          const std::wstring& textureName) = 0;
    /// Draws nothing on an OpenGL device.
    virtual void drawCircle2D(int, int, float, const Color&, const Color&, int, int) = 0;
    /// One line of text in overlay coordinates; (x, y) is the **bottom** left corner of its box.
    virtual void drawString(int x, int y, const std::wstring& text, const Color& colour) = 0;
    /// `runs` are the consecutive pieces of `text`, each with its colour. A run without a colour is not drawn.
    virtual void drawMultiColorString(int x, int y, const std::wstring& text, const std::vector<std::wstring>& runs,
                                      const std::vector<Color>& colours);

    /// The solids are those of `EngineShapeRender`.
    virtual void drawCylinder(float radius, float height, const Point& centre, float azimuth, float tilt) = 0;
    virtual void drawPolygon(const Point* points, const Color* colours, int count) = 0;
    virtual void drawTorus(const Point& centre, const Point& axis, float ringRadius, float tubeRadius) = 0;
    virtual void drawCone(const Point& apex, const Point& axis, float radius1, float radius2, float halfAngle) = 0;
    virtual void drawSphere(const Point& centre, float radius, const Color& colour, int stacks, int slices) = 0;

    /// Lookups compare names exactly and take the first match. They answer null when there is none.
    alHardwareShader* getShader(const std::wstring& name) const;
    alHardwareShader* getShader(int index) const;
    alHardwareTexture* getTexture(const std::wstring& name) const;
    alHardwareTexture* getTexture(int index) const;
    int shaderSize() const { return static_cast<int>(m_shaders.size()); }
    int textureSize() const { return static_cast<int>(m_textures.size()); }
    int renderTargetSize() const { return static_cast<int>(m_renderTargets.size()); }

    /// Takes ownership. Neither the name nor the object has to be new to the renderer. False for null.
    bool addShader(alHardwareShader* shader);
    /// Deletes every program of that name and returns how many there were.
    int removeShader(const std::wstring& name);

    bool isInitialized() const { return m_initialized; }
    const std::wstring& getRenderName() const { return m_renderName; }
    int getRenderType() const { return m_renderType; }
    const alRenderConstants& getRenderConstants() const { return m_constants; }

    /// The next free texture unit. Textures count it up and down as they bind and unbind.
    int getTextureUnit() const { return m_textureUnit; }
    void incrementActiveTextureUnit() { ++m_textureUnit; }
    void decrementActiveTextureUnit() { --m_textureUnit; }

    const alRasterizerState& getDefaultRasterState() const { return m_default.rasterizer; }
    const alBlendState& getDefaultBlendState() const { return m_default.blend; }
    const alDepthState& getDefaultDepthState() const { return m_default.depth; }
    /// Linear, and repeating.
    const alSamplerState& getDefaultSamplerState() const { return m_default.sampler; }
    const alRasterizerState& getCurrentRasterState() const { return m_current.rasterizer; }
    const alBlendState& getCurrentBlendState() const { return m_current.blend; }
    const alDepthState& getCurrentDepthState() const { return m_current.depth; }
    const alSamplerState& getCurrrentSamplerState() const { return m_current.sampler; }

    /// The table of unit normals as 128 x 128 texels, row after row. Null before `initialize`.
    alHardwareTexture* getNormalTexture() const { return m_normalTexture.get(); }

    /// Chooses the font of the text drawn from now on: a cell height in pixels and `FontStyle` bits.
    void setFont(const std::wstring& family, int size, unsigned flags);
    /// Width and height in pixels; zero when there is no font to measure with.
    VqVector2T<float> getStringSize(const std::wstring& text) const;

protected:
    struct States {
        alRasterizerState rasterizer;
        alBlendState blend;
        alDepthState depth;
        alSamplerState sampler;
    };

    alHardwareRenderer(const std::wstring& renderName, int renderType);

    std::vector<std::unique_ptr<alRenderTarget>> m_renderTargets;
    std::vector<std::shared_ptr<alHardwareShader>> m_shaders; ///< Shared only between entries for one object.
    std::vector<std::unique_ptr<alHardwareTexture>> m_textures;
    std::vector<std::unique_ptr<alMaterial>> m_materials;
    std::unique_ptr<alHardwareTexture> m_normalTexture;
    States m_current;
    States m_default;
    alRenderConstants m_constants;
    HFONT m_font;
    bool m_initialized = false;
    bool m_renderingSplats = false;
    bool m_renderingDynamicSizes = true;

private:
    virtual void setRenderConstants() = 0;
    virtual void createDefaultStates() = 0;

    std::wstring m_renderName;
    int m_renderType;
    int m_textureUnit = 0;
};

} // namespace Calvenor::Vistrane::Engine
