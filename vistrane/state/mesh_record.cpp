/*
 * Defaults the record's special members where the face types are complete, as the vectors need to
 * copy or destroy their elements.
 */
#include <vistrane/state/mesh_record.h>

#include <vistrane/scene/face.h>

namespace Calvenor::Vistrane::Engine {

MeshNode::MeshNode() = default;
MeshNode::MeshNode(const MeshNode&) = default;
MeshNode::MeshNode(MeshNode&&) noexcept = default;
MeshNode& MeshNode::operator=(const MeshNode&) = default;
MeshNode& MeshNode::operator=(MeshNode&&) noexcept = default;
MeshNode::~MeshNode() = default;

} // namespace Calvenor::Vistrane::Engine
