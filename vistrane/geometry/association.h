#pragma once

#include <vistrane/geometry/entity_type.h>

#include <string>
#include <string_view>

class XoGeImpObject;

/// The names of the associations through which the kernel links its objects, side A first.
namespace XoGeAssoc {
inline constexpr std::string_view pointOnCurve = "PointOnCurve3d_Curve3d";
inline constexpr std::string_view pointOnSurface = "PointOnSurface_Surface";
inline constexpr std::string_view exactOffsetCurve = "ExactOffsetCurve_Curve";
inline constexpr std::string_view exactOffsetSurface = "ExactOffsetSurface_Surface";
inline constexpr std::string_view compositePiece = "CompositeCurve_Curve3d";
inline constexpr std::string_view curveCurveInt = "CurveCurveInt3d_Curve3d";
inline constexpr std::string_view samplePoints = "Curve_SamplePoints";
inline constexpr std::string_view intervalBoundBlock = "Curve_IntervalBoundBlock";
inline constexpr std::string_view sampleData = "Curve_SampleData";
inline constexpr std::string_view invalidArc = "CompositeCurve_InvalidArc";
inline constexpr std::string_view externalObject = "Entity_ExternalObj";
inline constexpr std::string_view curveSurfaceInt = "CurveSurfaceInt_Entity3d";
inline constexpr std::string_view surfaceSurfaceInt = "SurfaceSurfaceInt_Surface";
} // namespace XoGeAssoc

/// A kind of link. The types and counts describe it; linking does not check them.
struct XoGeAssocType {
    static constexpr int unlimited = -1;

    std::string name;
    XoGeEntityType typeA;
    XoGeEntityType typeB;
    int minAPerB;
    int maxAPerB;
    int minBPerA;
    int maxBPerA;
    /// A hears of B's changes, and keeps a released B alive.
    bool notifyA;
    /// B hears of A's changes, and keeps a released A alive.
    bool notifyB;
};

/// The process-wide list of associations. It is read without a lock.
class XoGeAssocTypeRegistry {
public:
    /// The newest row of that name, or null. Rows stay valid for the life of the process.
    static const XoGeAssocType* find(std::string_view name);
    /// Not to be called while another thread is in the kernel.
    static void add(const XoGeAssocType& row);
};

/// One association between two objects. It stands in the link lists of both.
class XoGeAssocLink {
public:
    /// The object on which `link` was called.
    XoGeImpObject* objectA() const { return m_a.object; }
    XoGeImpObject* objectB() const { return m_b.object; }
    XoGeImpObject* otherThan(const XoGeImpObject* object) const { return object == m_a.object ? objectB() : objectA(); }
    const XoGeAssocType& type() const { return *m_type; }
    bool is(std::string_view name) const { return m_type->name == name; }

private:
    friend class XoGeImpObject;

    /// The link's place in one object's list.
    struct Side {
        XoGeImpObject* object;
        XoGeAssocLink* previous = nullptr;
        XoGeAssocLink* next = nullptr;
        /// The object's maker has let go of it: it dies when no link holds it any more.
        bool released = false;
    };

    XoGeAssocLink(XoGeImpObject* a, XoGeImpObject* b, const XoGeAssocType& type) : m_a{a}, m_b{b}, m_type(&type) {}

    Side& sideOf(const XoGeImpObject* object) { return object == m_a.object ? m_a : m_b; }
    /// Whether the other side hears of this object's changes.
    bool reportsChangesOf(const XoGeImpObject* object) const {
        return object == m_a.object ? m_type->notifyB : m_type->notifyA;
    }
    bool holds(const XoGeImpObject* object) { return reportsChangesOf(object) && !sideOf(otherThan(object)).released; }

    Side m_a;
    Side m_b;
    const XoGeAssocType* m_type;
};
