#pragma once

// What a point bound to a curve or surface remembers of its last evaluation. The curve's or surface's `evaluate`
// fills the record; the point empties it.

#include <vistrane/geometry/allocation.h>
#include <vistrane/geometry/matrix.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

/// What a kind of curve or surface keeps in a cache between evaluations.
class XoGeEvaluatorData {
public:
    virtual ~XoGeEvaluatorData() = default;

    /// Repeats the valid bits that the cache has set since this record was made.
    std::uint16_t valid = 0;
};

class XoGeEvaluatorDataCurve : public XoGeEvaluatorData {};
class XoGeEvaluatorDataSurface : public XoGeEvaluatorData {};

/// What the caches of curve and surface points share.
class XoGeEvalCache {
public:
    /// What `evaluate` must apply to all it computes; null while the point has not been transformed.
    const XoGeMatrix3d* transform() const { return m_transform ? &*m_transform : nullptr; }

    /// The evaluating kind's own record; null until it has made one.
    template <typename Data = XoGeEvaluatorData>
    Data* scratch() const {
        return static_cast<Data*>(m_scratch.get());
    }
    /// Makes that record, on behalf of `owner`.
    template <typename Data, typename... Arguments>
    Data& makeScratch(const void* owner, Arguments&&... arguments) {
        m_scratch.reset(new (XoGeDefaultAllocation, owner) Data(std::forward<Arguments>(arguments)...));
        return *scratch<Data>();
    }

    /// Forgets the values.
    void invalidate();
    /// Forgets the values and the kind's record.
    void drop();
    /// Forgets the transform as well.
    void reset();
    /// Applies `matrix` after the present transform.
    void transformBy(const XoGeMatrix3d& matrix);
    bool hasSameTransformAs(const XoGeEvalCache& other) const { return m_transform == other.m_transform; }

protected:
    XoGeEvalCache() = default;
    /// A copy has the values and the transform, but not the kind's record.
    XoGeEvalCache(const XoGeEvalCache& other) : m_transform(other.m_transform), m_valid(other.m_valid) {}
    XoGeEvalCache& operator=(const XoGeEvalCache& other);
    ~XoGeEvalCache() = default;

    bool hasBit(int bit) const { return (m_valid >> bit) & 1; }
    void setBit(int bit);

private:
    std::optional<XoGeMatrix3d> m_transform;
    std::unique_ptr<XoGeEvaluatorData> m_scratch;
    std::uint16_t m_valid = 0;
};

/// The position and the first three derivatives of a curve at one parameter.
class XoGePointEvalCache : public XoGeEvalCache {
public:
    static constexpr int highestOrder = 3;

    double parameter() const { return m_param; }
    /// Forgets the values.
    void setParameter(double param);

    bool isPositionValid() const { return isValid(0); }
    const XoGePoint3d& getPosition() const { return m_position; }
    void setPosition(const XoGePoint3d& position);

    /// Order 0 stands for the position.
    bool isValid(int order) const { return hasBit(order); }
    /// The order is 1, 2 or 3.
    const XoGeVector3d& getDerivative(int order) const { return m_derivatives[order - 1]; }
    void setDerivative(int order, const XoGeVector3d& derivative);

private:
    double m_param = 0.0;
    XoGePoint3d m_position;
    std::array<XoGeVector3d, highestOrder> m_derivatives;
};

/// The position, the first and second derivatives and the normal of a surface at one pair of parameters.
class XoGeSurfaceEvalCache : public XoGeEvalCache {
public:
    enum Value { Du, Duu, Dv, Dvv, Duv, Position, Normal };

    const XoGePoint2d& parameter() const { return m_param; }
    /// Forgets the values.
    void setParameter(const XoGePoint2d& param);

    bool isValid(Value value) const { return hasBit(value); }
    bool isPositionValid() const { return isValid(Position); }
    XoGePoint3d getPosition() const { return XoGePoint3d::origin + get(Position); }
    const XoGeVector3d& get(Value value) const { return m_values[value]; }

    void setPosition(const XoGePoint3d& position) { set(Position, position.toVector()); }
    /// The order is 1 or 2.
    void setDerivU(int order, const XoGeVector3d& derivative) { set(order == 1 ? Du : Duu, derivative); }
    void setDerivV(int order, const XoGeVector3d& derivative) { set(order == 1 ? Dv : Dvv, derivative); }
    void setDerivUV(const XoGeVector3d& derivative) { set(Duv, derivative); }
    void setNormal(const XoGeVector3d& normal) { set(Normal, normal); }

private:
    void set(Value value, const XoGeVector3d& vector);

    XoGePoint2d m_param;
    std::array<XoGeVector3d, Normal + 1> m_values;
};
