/*
 * Carries what implementation objects have in common: the stored form, the back pointer to the
 * handle, the movements and the external counterpart. The sign of the type code tells 2-D from
 * 3-D, so storing a form also settles the dimension that later kind tests go by. The movements
 * each build a matrix and end in the virtual transformBy.
 */
#include <vistrane/geometry/entity_impl.h>

#include <vistrane/geometry/external_library.h>
#include <vistrane/geometry/plane.h>
#include <vistrane/geometry/plane_impl.h>

#include <cstdlib>

XoGeImpEntity3d::~XoGeImpEntity3d() {
    // Reset here, while the members still live: the handle's destructor calls back into
    // forgetOwnHandle, which must find the pointer already empty.
    m_ownHandle.reset();
}

bool XoGeImpEntity3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return namesClass(kind, useStoredCode, XoGeEntityType::Entity3d) || (useStoredCode && kind == storedType()) ||
           XoGeImpObject::belongsToKind(kind, useStoredCode);
}

XoGeImpEntity3d& XoGeImpEntity3d::translateBy(const XoGeVector3d& offset) {
    return transformBy(XoGeMatrix3d().setTranslation(offset));
}

XoGeImpEntity3d& XoGeImpEntity3d::turnAbout(double angle, const XoGeVector3d& axis, const XoGePoint3d& center) {
    return transformBy(XoGeMatrix3d().setRotationAbout(angle, axis, center));
}

XoGeImpEntity3d& XoGeImpEntity3d::reflectIn(const XoGeImpPlanarEnt* plane) {
    return transformBy(XoGeMatrix3d().setReflection(XoGePlane(plane->anchorPoint(), plane->normal())));
}

XoGeImpEntity3d& XoGeImpEntity3d::scaleAbout(double factor, const XoGePoint3d& center) {
    return transformBy(XoGeMatrix3d().setScaling(factor, center));
}

void* XoGeImpEntity3d::externalEntity() const {
    if (const XoGeAssocLink* existing = findLink(XoGeAssoc::externalObject))
        return static_cast<const XoGeImpExternalObject*>(existing->objectB())->handle();

    const bool isSurface = belongsToKind(XoGeEntityType::Surface, true);
    // A null counterpart is wrapped and linked as well, so later calls return null from the link
    // without asking the library again until the entity changes. The kind decides which delete
    // function the wrapper will call.
    const auto wrapper = XoGeMake<XoGeImpExternalObject>(this, createExternalEntity(),
                                                         isSurface ? XoGeEntityType::Surface : XoGeEntityType::Curve3d);
    link(wrapper.get(), XoGeAssoc::externalObject);
    return wrapper->handle();
}

XoGeEntityType XoGeImpEntity3d::storedType() const {
    return static_cast<XoGeEntityType>(std::abs(m_typeCode));
}

void XoGeImpEntity3d::setType(XoGeEntityType type) {
    m_typeCode = static_cast<std::int16_t>(type);
}

void XoGeImpEntity3d::setType2d(XoGeEntityType type) {
    m_typeCode = static_cast<std::int16_t>(-static_cast<int>(type));
}

void XoGeImpEntity3d::setTypeCodeOf(XoGeImpEntity3d& made, XoGeEntityType type3d) const {
    if (is2d())
        made.setType2d(flatFormOf(type3d));
    else
        made.setType(type3d);
}

void XoGeImpEntity3d::setOwner(XoGeHandle* handle, XoGeEntityType type) {
    m_handle = handle;
    setType(type);
}

void XoGeImpEntity3d::setOwner2d(XoGeHandle* handle, XoGeEntityType type) {
    m_handle = handle;
    setType2d(type);
}

XoGeHandle* XoGeImpEntity3d::getHandle(bool create) {
    if (!m_handle && create) {
        // An own handle can still exist after setOwner has put null in the back pointer; it is
        // then used again.
        if (!m_ownHandle)
            m_ownHandle.reset(new (XoGeDefaultAllocation, this) XoGeEntity3d(this, XoGeHandle::Ownership::Borrower));
        m_handle = m_ownHandle.get();
    }
    return m_handle;
}

void XoGeImpEntity3d::forgetOwnHandle() {
    // The pointer is given up without deleting, since the handle is already being destroyed. A
    // back pointer to another handle stays.
    if (m_handle == m_ownHandle.release())
        m_handle = nullptr;
}
