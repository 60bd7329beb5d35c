#pragma once

// An entity can have a counterpart in an optional external geometry library, libxogex229.so. It is sought beside the
// executable and in the system's library folders, never in the working folder, and exports these C functions:
//
//     void* XoGeCreateExternalSurface(const XoGeImpEntity3d& surface);
//     void* XoGeCreateExternalCurve(const XoGeImpEntity3d& curve, void* unused);
//     void XoGeDeleteExternalSurface(void* counterpart);
//     void XoGeDeleteExternalCurve(void* counterpart);
//
// Without the library or one of its functions there are no counterparts, and nothing fails. All of this is thread-safe.

#include <vistrane/geometry/object.h>

class XoGeImpEntity3d;

/// The address of one of the library's functions, or null. Every call tries again to load a missing library; once
/// loaded it stays.
void* getExternalProc(const char* name);

/// For `createExternalEntity`: a new counterpart, or null.
void* createExternalSurface(const XoGeImpEntity3d& surface);
void* createExternalCurve(const XoGeImpEntity3d& curve);
/// Null is ignored.
void deleteExternalSurface(void* counterpart);
void deleteExternalCurve(void* counterpart);

/// Owns one counterpart, and deletes itself with it at any change of the entity to which it is linked.
class XoGeImpExternalObject final : public XoGeImpObject {
public:
    /// `kind` is `Surface` or `Curve3d`. The counterpart may be null.
    XoGeImpExternalObject(void* handle, XoGeEntityType kind) : m_handle(handle), m_kind(kind) {}
    XoGeImpExternalObject(const XoGeImpExternalObject&) = delete;
    XoGeImpExternalObject& operator=(const XoGeImpExternalObject&) = delete;
    ~XoGeImpExternalObject() override;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool) const override { return XoGeEntityType::ExternalObject; }
    /// Null: a counterpart has one owner.
    XoGeImpObject* copyForHandle(const void*) const override { return nullptr; }
    XoGeImpObject* copy() const override { return nullptr; }
    void onModified(const XoGeAssocLink& link) override;
    void onBoundsChanged(const XoGeAssocLink& link) override { onModified(link); }

    void* handle() const { return m_handle; }

private:
    void* m_handle;
    XoGeEntityType m_kind;
};
