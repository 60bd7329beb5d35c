/*
 * Stores short vectors inside the object and longer ones on the heap, with arithmetic built on
 * top. Constructors and assignments go through resize, which alone moves values between the two
 * places. The count tells begin() which place is current, so it has to change together with the
 * storage.
 */
#include <vistrane/geometry/numeric/vector.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

NmVector::NmVector(int count) {
    resize(count);
}

NmVector::NmVector(int count, double value) {
    setLength(count, value);
}

NmVector::NmVector(int count, const double* values) {
    assign(count, values);
}

NmVector::NmVector(std::initializer_list<double> values) {
    assign(static_cast<int>(values.size()), values.begin());
}

void NmVector::setLength(int count) {
    if (count != m_count || count <= inlineCapacity)
        setLength(count, 0.0);
}

void NmVector::setLength(int count, double value) {
    resize(count);
    fill(value);
}

void NmVector::assign(int count, const double* values) {
    resize(count);
    // The clamped count is used, so a negative length copies nothing. The source must not lie in
    // this vector's own storage if the length changes, because resize may have released it.
    std::copy_n(values, m_count, begin());
}

void NmVector::resize(int count) {
    count = std::max(count, 0);
    if (count > inlineCapacity) {
        // Growing from 3 to 6 first carries the three inline values over, then extends the block.
        // If the block is already in use, its values are kept by the container.
        if (m_count <= inlineCapacity)
            m_heap.assign(m_inline, m_inline + m_count);
        m_heap.resize(count);
    } else if (m_count > inlineCapacity) {
        std::copy_n(m_heap.begin(), count, m_inline);
        // Assigning a new container gives the block back, which clearing it would not do.
        m_heap = NmStorage<double>();
    }
    // Set last, because the tests above need the old count to know where the values are.
    m_count = count;
}

void NmVector::fill(double value) {
    std::fill(begin(), end(), value);
}

double NmVector::dot(const NmVector& other) const {
    // The other vector must have at least as many elements, as in the sums and differences below.
    return std::inner_product(begin(), end(), other.begin(), 0.0);
}

NmVector NmVector::negated() const {
    return -1.0 * *this;
}

void NmVector::negate() {
    *this *= -1.0;
}

NmVector NmVector::operator+(const NmVector& other) const {
    return NmVector(*this) += other;
}

NmVector NmVector::operator-(const NmVector& other) const {
    return NmVector(*this) -= other;
}

NmVector& NmVector::operator+=(const NmVector& other) {
    std::transform(begin(), end(), other.begin(), begin(), std::plus());
    return *this;
}

NmVector& NmVector::operator-=(const NmVector& other) {
    std::transform(begin(), end(), other.begin(), begin(), std::minus());
    return *this;
}

NmVector& NmVector::operator*=(double factor) {
    for (double& value : *this)
        value *= factor;
    return *this;
}

NmVector& NmVector::operator/=(double divisor) {
    for (double& value : *this)
        value /= divisor;
    return *this;
}

bool NmVector::allAtLeast(double bound) const {
    // Asking for elements below the bound, not for ones at or above it, lets a value that is not a
    // number pass.
    return std::none_of(begin(), end(), [bound](double value) { return value < bound; });
}

double NmVector::maxAbs() const {
    double largest = 0.0;
    // An element that is not a number is skipped, since the comparison inside std::max fails for
    // it.
    for (double value : *this)
        largest = std::max(largest, std::abs(value));
    return largest;
}

NmVector NmVector::map(double (*function)(double)) const {
    NmVector result(*this);
    result.apply(function);
    return result;
}

void NmVector::apply(double (*function)(double)) {
    std::transform(begin(), end(), begin(), function);
}

NmVector operator*(double factor, const NmVector& vector) {
    return NmVector(vector) *= factor;
}

NmIntVector::NmIntVector(int count, int value) : m_values(std::max(count, 0), value) {}

void NmIntVector::setLength(int count) {
    // assign overwrites the elements already there, which a plain resize would leave alone.
    m_values.assign(std::max(count, 0), 0);
}

void NmIntVector::fill(int value) {
    std::ranges::fill(m_values, value);
}
