#pragma once

#include <vistrane/platform/math/vector.h>

#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class alRenderQuad;
class alRenderTriangle;

/// A mesh, as its `onLoad` takes it. It has no element of its own.
struct MeshNode {
    // Out of line, since the faces are the scene's.
    MeshNode();
    MeshNode(const MeshNode&);
    MeshNode(MeshNode&&) noexcept;
    MeshNode& operator=(const MeshNode&);
    MeshNode& operator=(MeshNode&&) noexcept;
    ~MeshNode();

    VqVector3d position;
    VqVector3d rotation;
    VqVector3d scale;
    VqVector4f color;
    bool selected = false;
    bool visible = false;
    bool smoothed = false;
    std::wstring nodeName;
    std::wstring group;
    std::vector<alRenderTriangle> triangles;
    std::vector<alRenderQuad> quads;
};

} // namespace Calvenor::Vistrane::Engine
