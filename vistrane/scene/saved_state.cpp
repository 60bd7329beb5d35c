// What the scene's objects write into the property tree, and take back from state records.

#include <vistrane/platform/math/math.h>
#include <vistrane/scene/color_ramp.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/scene/veyra_camera.h>
#include <vistrane/state/camera_elements.h>
#include <vistrane/state/camera_record.h>
#include <vistrane/state/color_ramp_elements.h>
#include <vistrane/state/limit_box_elements.h>
#include <vistrane/state/limit_box_record.h>
#include <vistrane/state/mesh_record.h>

namespace Calvenor::Vistrane::Engine {

// Adds one camera element below the viewport, with a child for each setting. The position is not
// among them, as `onLoad` works it out again.
void alVeyraCamera::onSave(CvqpActiveViewport* parent) const {
    auto& camera = parent->add<CvqpAlArcBallCamera>();
    camera.add<CvqpOrientation>(m_orientation.x, m_orientation.y, m_orientation.z, m_orientation.w);
    camera.add<CvqpCenter>(m_center);
    camera.add<CvqpDistance>(m_distance);
    camera.add<CvqpOrthographic>(m_ortho);
    camera.add<CvqpVisible>(isVisible());
    camera.add<CvqpNodeName>(getNodeName());
    camera.add<CvqpNearPlane>(m_nearPlane);
    camera.add<CvqpFarPlane>(m_farPlane);
    camera.add<CvqpFieldOfView>(m_fov);
    camera.add<CvqpUpAxis>(m_upAxis);
}

void alVeyraCamera::onLoad(const CameraNode& record) {
    setOrientation(record.orientation);
    setCenter(record.center);
    setDistance(record.distance);
    setOrtho(record.orthographic);
    setNodeName(record.nodeName);
    setVisible(record.visible);
    setCameraNearPlane(record.nearPlane);
    setCameraFarPlane(record.farPlane);
    setCameraFieldOfView(record.fieldOfView);
    setUpAxis(record.upAxis);
    // Comes after the setters, since a position calculated earlier would rest on the old
    // orientation, centre or distance.
    calcPosition();
}

bool alMesh::onLoad(const MeshNode& record) {
    setPosition(record.position);
    setRotation(record.rotation);
    setScale(record.scale);
    setNodeColor(record.color);
    setVisible(record.visible);
    setSelected(record.selected);
    setSmoothed(record.smoothed);
    setNodeName(record.nodeName);
    setGroupName(record.group);
    // The placement must be in force before the first face arrives, because `addLocalFace` takes
    // corners relative to it. Faces added before this call would themselves be carried from the
    // old placement to the new one.
    updateAll();

    // The mesh deletes its faces, so it gets copies of its own and the record stays intact. Faces
    // already in the mesh are kept, as nothing here clears the list.
    for (const alRenderTriangle& triangle : record.triangles)
        addLocalFace(new alRenderTriangle(triangle));
    for (const alRenderQuad& quad : record.quads)
        addLocalFace(new alRenderQuad(quad));
    // Runs once, after the last face is in the list, so that it covers them all.
    recalculateFacesAndBounds();
    return true;
}

void alLimitBox::onSave(CvqpLimitBoxes* list) const {
    // While the coordinate system is changed, the backup is written in place of the live box, and
    // its name, visibility and corners all come from there. Without a backup nothing is saved.
    const alLimitBox* box = getCoordinateSystemChanged() ? m_backup.get() : this;
    if (!box || !box->hasAllFaces())
        return;

    // Added only after the checks above, so the list never receives an element without its faces.
    auto& element = list->add<CvqpLimitBox>();
    element.Visible = box->isVisible();
    element.NodeName = box->getNodeName();
    element.FirstTime = box->m_firstTime;
    // Faces and corners are written without an index: their order alone tells them apart, and
    // `onLoad` relies on the same order.
    for (int i = 0; i < faceCount; ++i) {
        const alFace& face = *box->getFaceAt(i);
        auto& faceElement = element.add<CvqpFace>();
        for (int corner = 0; corner < face.getNumVerts(); ++corner)
            faceElement.add<CvqpVertex>(face.getVertexAt(corner)->position);
    }
}

// Moves the corners of the faces the box already has and creates none. A box that lacks faces
// ignores the whole record, its name and visibility included.
void alLimitBox::onLoad(const LimitBoxNode& record) {
    if (!hasAllFaces())
        return;

    for (int i = 0; i < faceCount; ++i) {
        alFace& face = *getFaceAt(i);
        // The face decides how many corners are read, so the record needs at least that many for
        // each.
        for (int corner = 0; corner < face.getNumVerts(); ++corner)
            face.getVertexAt(corner)->position = record.faces[i].corners[corner];
    }
    setVisible(record.visible);
    setNodeName(record.nodeName);
    m_firstTime = record.firstTime;
    // Has to follow the corners, or it would work from the old ones.
    updateAll();
}

void alColorRamp::onSave(CvqpActiveColorRamp* element) const {
    // Raising either limit of the ramp above the number of entries that can be saved stops the
    // build here.
    static_assert(maxNodes <= maxSavedRampEntries && GradientPreset::maxLabels <= maxSavedRampEntries);

    element->add<CvqpInterpolation>(m_interpolation);
    element->add<CvqpWidth>(getRampWidth());
    element->add<CvqpName>(m_name);
    element->add<CvqpLabelRounding>(getLabelRounding());
    element->add<CvqpIntensityRangeStart>(getIntensityRangeStart());
    element->add<CvqpIntensityRangeEnd>(getIntensityRangeEnd());
    element->add<CvqpElevationRangeStart>(getElevationRangeStart());
    element->add<CvqpElevationRangeEnd>(getElevationRangeEnd());
    element->add<CvqpElevationUpdateMode>(getElevationUpdateMode());
    element->add<CvqpRangeMax>(getRangeMax());
    element->add<CvqpRangeMin>(getRangeMin());
    element->add<CvqpDisplayMode>(getOutRangePointDisplayMode());
    element->add<CvqpIsFixedStyle>(isFixedStyle());

    element->add<CvqpNumColors>(getNumColors());
    auto& colors = element->add<CvqpColors>();
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const alColorRampIndex& node = m_nodes[i];
        auto& color = colors.addAt(i);
        // Saturating, unlike a plain cast, brings a component that is out of range to the nearest
        // limit.
        color.r = VqMath::saturate<int>(node.r);
        color.g = VqMath::saturate<int>(node.g);
        color.b = VqMath::saturate<int>(node.b);
        color.solid = node.solid;
        color.t = node.t;
    }

    element->add<CvqpNumLabels>(getNumLabels());
    // A label is saved as its position alone, at the index it has in the ramp.
    auto& labels = element->add<CvqpLabels>();
    for (int i = 0; i < getNumLabels(); ++i)
        labels.addAt(i).Value = getLabelPos(i);
}

} // namespace Calvenor::Vistrane::Engine
