#pragma once

// Plain records that describe how to draw. Their numbers are OpenGL enumeration values, which code that does not
// include OpenGL takes from `alHardwareRenderer::getRenderConstants`.

#include <vistrane/platform/namespaces.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

/// The bits of a colour write mask.
namespace ColorMask {
enum : int { Nothing = 0, Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15 };
}

/// How a texture is sampled. A field left 0 keeps OpenGL's own default.
struct alSamplerState {
    std::uint32_t minFilter = 0;
    std::uint32_t magFilter = 0;
    std::uint32_t wrapS = 0;
    std::uint32_t wrapT = 0;
    std::uint32_t wrapR = 0;

    /// The two usual samplers for flat textures: no mip levels, clamped to the edge.
    static alSamplerState nearestClamped();
    static alSamplerState linearClamped();

    bool operator==(const alSamplerState&) const = default;
};

struct alBlendState {
    std::uint32_t srcColor = 0;
    std::uint32_t dstColor = 0;
    std::uint32_t colorOp = 0;
    std::uint32_t srcAlpha = 0;
    std::uint32_t dstAlpha = 0;
    std::uint32_t alphaOp = 0;
    int writeMask = ColorMask::Nothing;
    bool enabled = false;

    bool operator==(const alBlendState&) const = default;
};

struct alDepthState {
    std::uint32_t compareFunc = 0;
    bool testEnabled = false;
    bool writeEnabled = false;

    bool operator==(const alDepthState&) const = default;
};

/// Kept by the renderer for its callers; the OpenGL device does not apply it.
struct alRasterizerState {
    std::uint32_t cullMode = 0;
    std::uint32_t fillMode = 0;
    bool multisample = false;
    bool scissor = false;

    bool operator==(const alRasterizerState&) const = default;
};

/// The graphics API's enumeration values by name, such as `textureFilters.nearest` for `GL_NEAREST`.
struct alRenderConstants {
    struct {
        std::uint32_t triangles, triangleFan, triangleStrip, quadStrip, lines, lineStrip, lineLoop, points, quads,
            triangleList;
    } primitiveTypes{};
    struct {
        std::uint32_t zero, one, srcColor, oneMinusSrcColor, dstColor, oneMinusDstColor, srcAlpha, oneMinusSrcAlpha,
            dstAlpha, oneMinusDstAlpha, srcAlphaSaturate;
    } blendFactors{};
    struct {
        std::uint32_t add, subtract, reverseSubtract, min, max;
    } blendOperations{};
    struct {
        std::uint32_t never, less, equal, lessEqual, greater, notEqual, greaterEqual, always;
    } compareFunctions{};
    struct {
        std::uint32_t keep, zero, replace, invert, incrementWrap, decrementWrap, increment, decrement;
    } stencilOperations{};
    struct {
        std::uint32_t none, back, front;
    } cullModes{};
    struct {
        std::uint32_t fill, line;
    } fillModes{};
    struct {
        std::uint32_t nearest, linear, nearestMipmapLinear, linearMipmapNearest;
    } textureFilters{};
    struct {
        std::uint32_t repeat, clampToEdge;
    } textureWraps{};
    struct {
        std::uint32_t int8, uint8, int16, uint16, int32, uint32, float32, float64;
    } dataTypes{};
    struct {
        std::uint32_t writeOnly, readOnly, readWrite;
    } bufferAccess{};
};
static_assert(sizeof(alRenderConstants) == 64 * sizeof(std::uint32_t));

/// One generic vertex attribute in the caller's memory, for `alHardwareRenderer::drawPrimitive`.
struct alVertexAttribute {
    std::uint32_t index = 0; ///< The program's location; -1, for an attribute it lacks, is skipped.
    int components = 0;
    std::uint32_t type = 0;
    int stride = 0; ///< Bytes from one element to the next; 0 for packed.
    bool normalized = false;
    const void* data = nullptr;
};

} // namespace Calvenor::Vistrane::Engine
