#pragma once

#include <vistrane/geometry/entity.h>
#include <vistrane/geometry/object.h>

class XoGeImpPlanarEnt;

/// The base of the objects behind the handles. A 2-D entity is kept in the same classes, with z = 0.
///
/// Every change of the defining data ends with `notifyModified`, every transformation with `notifyTransformed`, and
/// every change of an interval or extent with `notifyBoundsChanged`.
class XoGeImpEntity3d : public XoGeImpObject {
public:
    ~XoGeImpEntity3d() override;

    /// Answers for the stored form as well, so a derived class need only add its class code.
    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::Entity3d; }
    XoGeImpEntity3d* copyForHandle(const void* owner) const override = 0;
    XoGeImpEntity3d* copy() const override = 0;

    virtual bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const = 0;
    virtual XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) = 0;
    virtual XoGeImpEntity3d& translateBy(const XoGeVector3d& offset);
    virtual XoGeImpEntity3d& turnAbout(double angle, const XoGeVector3d& axis, const XoGePoint3d& center);
    virtual XoGeImpEntity3d& reflectIn(const XoGeImpPlanarEnt* plane);
    virtual XoGeImpEntity3d& scaleAbout(double factor, const XoGePoint3d& center);
    virtual bool isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const = 0;
    /// A new counterpart from the optional external library (see external_library.h), or null.
    virtual void* createExternalEntity() const { return nullptr; }
    /// The counterpart, made on first need and deleted when the entity changes. Null without the library.
    virtual void* externalEntity() const;

    XoGeEntityType storedType() const;
    bool is2d() const { return m_typeCode < 0; }
    /// The stored form as a number, negated for a 2-D entity.
    int typeCode() const { return m_typeCode; }
    /// Stores a 3-D form.
    void setType(XoGeEntityType type);
    /// Stores a 2-D form.
    void setType2d(XoGeEntityType type);
    /// `type3d`, or its 2-D counterpart when this entity is 2-D.
    XoGeEntityType formOf(XoGeEntityType type3d) const { return is2d() ? flatFormOf(type3d) : type3d; }
    /// Gives an entity made from this one the form `type3d`, or its 2-D counterpart when this entity is 2-D.
    void setTypeCodeOf(XoGeImpEntity3d& made, XoGeEntityType type3d) const;
    void copyTypeCode(const XoGeImpEntity3d& other) { m_typeCode = other.m_typeCode; }

    /// Points back at a handle, which may be null, and stores a 3-D or a 2-D form.
    void setOwner(XoGeHandle* handle, XoGeEntityType type);
    void setOwner2d(XoGeHandle* handle, XoGeEntityType type);
    /// The handle that fronts this object. Without one: null, or with `create` a borrowing `XoGeEntity3d` that lives
    /// as long as this object. Once that has been assigned to, only this object may delete it.
    XoGeHandle* getHandle(bool create);
    bool hasHandle() const { return m_handle != nullptr; }

protected:
    explicit XoGeImpEntity3d(XoGeEntityType type = XoGeEntityType::Entity3d) { setType(type); }
    /// Both take over the stored form, but neither the handle nor the links.
    XoGeImpEntity3d(const XoGeImpEntity3d& other) : XoGeImpObject(other), m_typeCode(other.m_typeCode) {}
    XoGeImpEntity3d& operator=(const XoGeImpEntity3d& other) {
        if (this != &other)
            copyTypeCode(other);
        return *this;
    }

    /// For `belongsToKind` of the base classes that have a 2-D class code: whether `kind` names that class.
    bool namesClass(XoGeEntityType kind, bool useStoredCode, XoGeEntityType class3d) const {
        return kind == (useStoredCode ? formOf(class3d) : class3d);
    }

private:
    friend class XoGeEntity3d;
    friend class XoGeHandle;

    /// The handle made by `getHandle` is being destroyed.
    void forgetOwnHandle();

    XoGeHandle* m_handle = nullptr;
    std::unique_ptr<XoGeEntity3d> m_ownHandle;
    std::int16_t m_typeCode = 0;
};
