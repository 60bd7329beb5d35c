#pragma once

// The geometry of a saved selection tool or clip volume.

#include <vistrane/platform/filters/selection_volume.h>
#include <vistrane/platform/math/cylinder.h>
#include <vistrane/state/element.h>

#include <span>

namespace Calvenor::Vistrane::Engine {

using CvqpGeometryVolumeType = UIntElement<L"GeometryVolumeType">;

/// Whether a plane saved with these coefficients reads back: its normal's length is a normal number, so that the plane
/// has a direction and can be normalised, and so is finite once normalised. A plane without a direction would bound
/// nothing.
bool planeReadsBack(const VqVector3d& normal, double distance);
/// Whether an octree of `count` cells reads back: its cells are saved as one deflated run whose byte count is 32-bit.
bool octreeCellCountReadsBack(std::int64_t count);

/// The plane X x + Y y + Z z + D = 0.
class CvqpPlane : public Element<L"Plane"> {
public:
    CvqpPlane() = default;
    CvqpPlane(std::uint32_t index, const XoGePlane& plane);

    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"Index", Index}, {L"X", X}, {L"Y", Y}, {L"Z", Z}, {L"D", D}});
    }
    bool readsBack() const override { return planeReadsBack({X, Y, Z}, D); }

    std::uint32_t Index = 0;
    double X = 0, Y = 0, Z = 0, D = 0;
};

template <ElementName Name>
class PlaneListElement : public Element<Name, ListOf<CvqpPlane>> {
public:
    /// Starts with a child for each plane, numbered from 0.
    explicit PlaneListElement(std::span<const XoGePlane> planes = {}) {
        for (std::uint32_t index = 0; index < planes.size(); ++index)
            this->template add<CvqpPlane>(index, planes[index]);
    }

    CvqpPlane& addPlane() { return this->template add<CvqpPlane>(); }
};

using CvqpPlaneList = PlaneListElement<L"PlaneList">;

class CvqpPlanes : public PlaneListElement<L"Planes"> {
public:
    using PlaneListElement::PlaneListElement;

    void writeAttributes(CxmlWriter* writer) const override { writeAttributeList(writer, {{L"Index", Index}}); }

    std::uint32_t Index = 0;
};

class CvqpPosition : public LowerCaseVectorElement<L"Position"> {
public:
    enum class EndPoint : std::uint32_t { Coordinate = 0, Unstated = 1, Cylinder = 2 };

    using LowerCaseVectorElement::LowerCaseVectorElement;

    void writeAttributes(CxmlWriter* writer) const override;

    EndPoint EndPointType = EndPoint::Unstated; ///< Written by name, unless it is unstated.
};

class CvqpPoints : public Element<L"Points", ListOf<CvqpPosition>> {
public:
    CvqpPosition& addPosition(const VqVector3d& position = {}) { return add<CvqpPosition>(position); }
};

/// One triangle selection volume.
class CvqpVolume : public Element<L"Volume", CvqpPlanes, CvqpPoints> {
public:
    CvqpPlanes& addPlanes(std::span<const XoGePlane> planes = {}) { return add<CvqpPlanes>(planes); }

    void writeAttributes(CxmlWriter* writer) const override { writeAttributeList(writer, {{L"Index", Index}}); }

    std::uint32_t Index = 0;
};

class CvqpVolumeLists : public Element<L"VolumeLists", ListOf<CvqpVolume>> {
public:
    CvqpVolume& addVolume() { return add<CvqpVolume>(); }
};

class CvqpVolumeInfo : public Element<L"VolumeInfo", CvqpVolumeLists> {
public:
    /// Selection tools save the corners of their volumes, clip volumes don't.
    enum class Corners { Omitted, Saved };

    CvqpVolumeInfo() = default;
    /// The whole saved form of `volumes`.
    CvqpVolumeInfo(std::span<const alTriangleSelectionVolume> volumes, Corners corners);

    CvqpVolumeLists& addVolumeListsElement() { return add<CvqpVolumeLists>(); }

    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"NumVolumes", NumVolumes}});
    }

    std::uint32_t NumVolumes = 0;
};

/// A slab: `distance` is half its width, and the rest are the coefficients of its middle plane.
class CvqpPlaneInfo : public Element<L"PlaneInfo"> {
public:
    CvqpPlaneInfo() = default;
    CvqpPlaneInfo(const XoGePlane& plane, double thickness);

    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"distance", distance},
                                    {L"PlaneX", PlaneX},
                                    {L"PlaneY", PlaneY},
                                    {L"PlaneZ", PlaneZ},
                                    {L"PlaneDistance", PlaneDistance}});
    }
    bool readsBack() const override { return planeReadsBack({PlaneX, PlaneY, PlaneZ}, PlaneDistance); }

    double distance = 0, PlaneX = 0, PlaneY = 0, PlaneZ = 0, PlaneDistance = 0;
};

class CvqpSphere : public Element<L"Sphere"> {
public:
    CvqpSphere() = default;
    CvqpSphere(const VqVector3d& center, double radius) : X(center.x), Y(center.y), Z(center.z), Radius(radius) {}

    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"X", X}, {L"Y", Y}, {L"Z", Z}, {L"Radius", Radius}});
    }

    double X = 0, Y = 0, Z = 0, Radius = 0;
};

class CvqpSphereLists : public Element<L"SphereLists", ListOf<CvqpSphere>> {};

class CvqpSphereInfo : public Element<L"SphereInfo", CvqpSphereLists> {
public:
    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"NumSpheres", NumSpheres}});
    }

    std::uint32_t NumSpheres = 0;
};

class CvqpOctreeInfo : public Element<L"OctreeInfo"> {
public:
    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"MinX", MinX},
                                    {L"MinY", MinY},
                                    {L"MinZ", MinZ},
                                    {L"Size", Size},
                                    {L"MaxDepth", MaxDepth},
                                    {L"ElementNumber", ElementNumber},
                                    {L"Data", Data}});
    }
    bool readsBack() const override { return octreeCellCountReadsBack(ElementNumber); }

    double MinX = 0, MinY = 0, MinZ = 0, Size = 0;
    std::int32_t MaxDepth = 0;
    std::int32_t ElementNumber = 0; ///< -1 for cells too many to read back, which `Data` then leaves out.
    std::wstring Data;              ///< The cells, deflated and then in Base64.
};

class CvqpCylinderInfo : public Element<L"CylinderInfo"> {
public:
    CvqpCylinderInfo() = default;
    explicit CvqpCylinderInfo(const VqCylinder& cylinder);

    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"CenterX", CenterX},
                                    {L"CenterY", CenterY},
                                    {L"CenterZ", CenterZ},
                                    {L"DirectionX", DirectionX},
                                    {L"DirectionY", DirectionY},
                                    {L"DirectionZ", DirectionZ},
                                    {L"Radius", Radius}});
    }

    double CenterX = 0, CenterY = 0, CenterZ = 0, DirectionX = 0, DirectionY = 0, DirectionZ = 0, Radius = 0;
};

} // namespace Calvenor::Vistrane::Engine
