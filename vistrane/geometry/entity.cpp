/*
 * Keeps handles and implementations paired: a copied handle gets its own clone of the
 * implementation, bound back to it, while calls on an entity go straight through to its
 * implementation.
 */
#include <vistrane/geometry/entity.h>

#include <vistrane/geometry/entity_impl.h>

#include <utility>

XoGeHandle::XoGeHandle(const XoGeHandle& other) {
    *this = other;
}

XoGeHandle& XoGeHandle::operator=(const XoGeHandle& other) {
    // An owner has nothing to do, but a borrower assigned to itself goes on: it takes a copy and
    // becomes its owner.
    if (this == &other && m_ownership == Ownership::Owner)
        return *this;
    // Copying comes before the release, so an exception from it leaves this handle as it was.
    XoGeImpEntity3d* copy = other.m_implementation ? other.m_implementation->copyForHandle(this) : nullptr;
    release();
    bind(copy, Ownership::Owner);
    return *this;
}

void XoGeHandle::bind(XoGeImpEntity3d* implementation, Ownership ownership) {
    m_implementation = implementation;
    m_ownership = ownership;
    if (implementation)
        implementation->m_handle = this;
}

void XoGeHandle::release() {
    if (m_ownership != Ownership::Owner)
        return;
    m_ownership = Ownership::Released;
    delete std::exchange(m_implementation, nullptr);
}

XoGeEntity3d::~XoGeEntity3d() {
    // The implementation must let go of a borrower that is destroyed from outside, or it would
    // delete it again.
    if (ownership() == Ownership::Borrower)
        implementation()->forgetOwnHandle();
}

bool XoGeEntity3d::isEqualTo(const XoGeEntity3d& other, const XoGeTolerance& tol) const {
    return implementation()->isEqualTo(other.implementation(), tol);
}

XoGeEntity3d& XoGeEntity3d::transformBy(const XoGeMatrix3d& matrix) {
    implementation()->transformBy(matrix);
    return *this;
}

bool XoGeEntity3d::isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return implementation()->isOn(point, tol);
}
