#pragma once

// The host's half of saving: the engine's property trees go out as XML, and come back as the records that `onLoad`
// takes.
//
//     CvqpActiveViewport element;
//     camera.onSave(&element);
//     const std::string xml = support::toXml(element);
//     ...
//     if (const auto record = support::readCamera(xml))
//         camera.onLoad(*record);

#include <vistrane/state/camera_record.h>
#include <vistrane/state/editing_records.h>
#include <vistrane/state/host_records.h>
#include <vistrane/state/limit_box_record.h>
#include <vistrane/state/scan_record.h>
#include <vistrane/state/xml_element.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace support {

namespace Engine = Calvenor::Vistrane::Engine;

/// The tree as UTF-8, with numbers that read back exactly in any locale.
///
/// An operation tree is one level deep for each tool, a group two for each group that it holds, and XML parsers refuse
/// deep documents. So a tree node or a "MultiSelection" that lies too deep is written as `<LeftChildNode
/// Continued="n"/>` or `<MultiSelection Continued="n"/>`, and stands in the n-th "Continuation" at the end of `top`. No
/// text is nested deeper than about 50 levels, and none is written or read by recursion.
std::string toXml(const Engine::CxmlElement& top);

// Each reader takes any text. It gives nothing for one that is not well formed, has another top element, has a value
// that is not of its type, or lacks part of a volume's geometry. Other missing values keep the record's defaults.

/// From "ActiveViewport".
std::optional<Engine::ActiveViewportNode> readCamera(std::string_view xml);
/// From "LimitBoxes".
std::optional<std::vector<Engine::LimitBoxNode>> readLimitBoxes(std::string_view xml);
/// From "ActiveColorRamp".
std::optional<Engine::ColorRampNode> readColorRamp(std::string_view xml);
/// From "VoxelTreeRunTime".
std::optional<Engine::VoxelTreeNode> readScan(std::string_view xml);
/// From "PointCloudSegmentList".
std::optional<Engine::PointCloudSegmentsNode> readEditingState(std::string_view xml);

// Parts of the editing state, each saved by itself.

/// From "OperationTree", "DeleteRegion" or "DeleteRegionManager".
std::optional<Engine::OperationTreeIntermNode> readOperationTree(std::string_view xml);
/// From "ImpFilter": a record of the tool's own kind. Null, too, when no tool was saved.
std::unique_ptr<Engine::SelectionNode> readSelection(std::string_view xml);

/// `std::monostate` stands for a kind that saves nothing.
using VolumeRecord = std::variant<std::monostate, Engine::RectangleGeometryVolumeFilterNode,
                                  Engine::LassoGeometryVolumeFilterNode, Engine::PlaneGeometryVolumeFilterNode,
                                  Engine::MultiPlaneFilterNode, Engine::CylinderGeometryFilterNode>;
/// From "GeometryVolumeFilter".
std::optional<VolumeRecord> readVolume(std::string_view xml);

} // namespace support
