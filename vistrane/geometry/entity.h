#pragma once

// Every entity exists twice: as a small handle that callers hold by value, and as an implementation object on the
// heap that carries the data and does the work. Neither is synchronised: while one thread changes an entity, no
// other may use it.

#include <vistrane/geometry/matrix.h>

#include <cstdint>

class XoGeImpEntity3d;

/// What the 2-D and 3-D handles share: the implementation, and whether it dies with the handle.
/// A copy of a handle owns a copy of the implementation.
class XoGeHandle {
public:
    enum class Ownership : std::int32_t { Released = 0, Owner = 37, Borrower = -37 };

    XoGeImpEntity3d* implementation() const { return m_implementation; }
    Ownership ownership() const { return m_ownership; }

protected:
    XoGeHandle() = default;
    XoGeHandle(XoGeImpEntity3d* implementation, Ownership ownership) { bind(implementation, ownership); }
    // There are no move operations: the implementation points back at its handle.
    XoGeHandle(const XoGeHandle& other);
    XoGeHandle& operator=(const XoGeHandle& other);
    ~XoGeHandle() { release(); }

    /// Deletes an owned implementation. A borrowing handle stays as it is.
    void release();

private:
    void bind(XoGeImpEntity3d* implementation, Ownership ownership);

    XoGeImpEntity3d* m_implementation = nullptr;
    Ownership m_ownership = Ownership::Owner;
};

/// The base of the handles of entities in space.
class XoGeEntity3d : public XoGeHandle {
public:
    XoGeEntity3d(const XoGeEntity3d&) = default;
    XoGeEntity3d& operator=(const XoGeEntity3d&) = default;
    virtual ~XoGeEntity3d();

    /// Whether both are of one kind and have the same defining data. Two planes through the same points differ
    /// when their origins or axes do; see `XoGePlanarEnt::isSamePlaneAs`.
    bool isEqualTo(const XoGeEntity3d& other, const XoGeTolerance& tol = XoGeTolerance::standard) const;
    XoGeEntity3d& transformBy(const XoGeMatrix3d& matrix);
    bool isOn(const XoGePoint3d& point, const XoGeTolerance& tol = XoGeTolerance::standard) const;

protected:
    explicit XoGeEntity3d(XoGeImpEntity3d* implementation, Ownership ownership = Ownership::Owner)
        : XoGeHandle(implementation, ownership) {}

private:
    friend class XoGeImpEntity3d;
};
