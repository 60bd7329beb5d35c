#pragma once

#include <vistrane/geometry/numeric/storage.h>

#include <initializer_list>

/// A vector of doubles of any length. Up to four values live inside the object, so points in the plane and in space
/// never touch the heap. Indices are not checked, and operations on two vectors run over this one's length.
class NmVector {
public:
    NmVector() = default;
    /// `count` zeros.
    explicit NmVector(int count);
    NmVector(int count, double value);
    NmVector(int count, const double* values);
    NmVector(std::initializer_list<double> values);

    /// Every element is zero afterwards, except that five or more values are kept when the length does not change.
    void setLength(int count);
    void setLength(int count, double value);
    void assign(int count, const double* values);
    /// Keeps the leading values; the values beyond the old length are unspecified.
    void resize(int count);
    void fill(double value);

    int length() const { return m_count; }
    double& operator[](int i) { return begin()[i]; }
    double operator[](int i) const { return begin()[i]; }
    double* begin() { return m_count > inlineCapacity ? m_heap.data() : m_inline; }
    const double* begin() const { return m_count > inlineCapacity ? m_heap.data() : m_inline; }
    double* end() { return begin() + m_count; }
    const double* end() const { return begin() + m_count; }

    double dot(const NmVector& other) const;
    NmVector negated() const;
    void negate();
    NmVector operator+(const NmVector& other) const;
    NmVector operator-(const NmVector& other) const;
    NmVector& operator+=(const NmVector& other);
    NmVector& operator-=(const NmVector& other);
    NmVector& operator*=(double factor);
    NmVector& operator/=(double divisor);

    /// True when no element is below `bound`, so also for an empty vector.
    bool allAtLeast(double bound) const;
    /// The largest magnitude among the elements; 0 for an empty vector.
    double maxAbs() const;
    NmVector map(double (*function)(double)) const;
    void apply(double (*function)(double));

    // Copy only: a moved-from heap block would leave the count behind.
    NmVector(const NmVector&) = default;
    NmVector& operator=(const NmVector&) = default;

private:
    static constexpr int inlineCapacity = 4;

    int m_count = 0;
    double m_inline[inlineCapacity] = {};
    NmStorage<double> m_heap; ///< Empty while the values fit inline.
};

NmVector operator*(double factor, const NmVector& vector);

/// A vector of ints: pivots and tableau labels.
class NmIntVector {
public:
    explicit NmIntVector(int count = 0, int value = 0);

    /// Every element is zero afterwards, whether the length changed or not.
    void setLength(int count);
    void fill(int value);

    int length() const { return static_cast<int>(m_values.size()); }
    int& operator[](int i) { return m_values[i]; }
    int operator[](int i) const { return m_values[i]; }

private:
    NmStorage<int> m_values;
};
