/*
 * Holds the current colour ramp settings and one optional backup, and keeps the legend's labels in
 * order. Labels are stored as fractions of the range, so their values shift whenever the range
 * changes. Moving an end label therefore recomputes the fractions against the new range, before
 * the caller stores that range.
 */
#include <vistrane/scene/gradient_preset.h>

#include <algorithm>
#include <cmath>

namespace Calvenor::Vistrane::Engine {

std::unique_ptr<GradientPreset> GradientPreset::mGradientPreset;
std::unique_ptr<GradientPreset> GradientPreset::mBackupPreset;

GradientPreset* GradientPreset::instance() {
    // The default constructor is private, out of reach of `std::make_unique`; `backup` can use it
    // because copying is public.
    if (!mGradientPreset)
        mGradientPreset.reset(new GradientPreset);
    return mGradientPreset.get();
}

void GradientPreset::backup() {
    mBackupPreset = std::make_unique<GradientPreset>(*this);
}

void GradientPreset::restore() {
    if (mBackupPreset)
        mGradientPreset = std::move(mBackupPreset);
}

void GradientPreset::save() {
    mBackupPreset.reset();
}

// As floats, 0.33 and 0.66 widen to slightly more than those decimals. Three gaps times 0.33 thus
// comes to just over 0.99, barely within the one percent of `detectFixedStyle`.
void GradientPreset::addDefaultLabels() {
    for (const float position : {0.0f, 0.33f, 0.66f, 1.0f})
        addLabelNode(position);
}

void GradientPreset::addLabelNode(double position) {
    // Inserting before the first greater label keeps the order; an equal label stays, with the new
    // one after it.
    if (getNumLabels() < maxLabels)
        m_labels.insert(std::ranges::find_if(m_labels, [&](double label) { return label > position; }), position);
}

double GradientPreset::getLabelPos(int index) const {
    return hasLabel(index) ? m_labels[index] : 0.0;
}

double GradientPreset::getLabelValue(int index, bool intensity) const {
    if (!hasLabel(index))
        return 0.0;
    const double start = intensity ? m_intensityStart : m_elevationStart;
    const double end = intensity ? m_intensityEnd : m_elevationEnd;
    // With the default elevations 0 to 300, a label at 0.33 stands for 99.
    return start + (end - start) * m_labels[index];
}

bool GradientPreset::removeLabelNode(int index) {
    if (!hasLabel(index))
        return false;
    m_labels.erase(m_labels.begin() + index);
    if (m_fixedStyle) {
        // Five labels less one leave three gaps, so the inner labels go to 1/3 and 2/3. The end
        // labels are not touched.
        const int gaps = getNumLabels() - 1;
        for (int k = 1; k < gaps; ++k)
            m_labels[k] = static_cast<float>(k) / static_cast<float>(gaps);
    }
    return true;
}

void GradientPreset::detectFixedStyle() {
    constexpr double tolerance = 0.01;
    const int gaps = getNumLabels() - 1;
    m_fixedStyle = true;
    for (int k = 1; k < gaps; ++k) {
        // Label `k` belongs at `k / gaps`, which makes this ratio 1. With fewer than three labels
        // there is nothing to check and the style is fixed.
        if (std::abs(gaps * m_labels[k] / k - 1.0) > tolerance)
            m_fixedStyle = false;
    }
}

bool GradientPreset::setLabelNodeValue(int index, double value) {
    if (index < 0 || index > getNumLabels())
        return false;
    if (index == 0)
        return moveFirstLabel(value);
    if (index == getNumLabels() - 1)
        return moveLastLabel(value);

    // The strict bounds also keep the divisor below from being zero.
    if (!(getRangeStart() < value && value < getRangeEnd()))
        return false;
    // Removing first makes room when the list is full, and adding sorts the label in, perhaps at
    // another index.
    removeLabelNode(index);
    addLabelNode((value - getRangeStart()) / (getRangeEnd() - getRangeStart()));
    return true;
}

bool GradientPreset::moveFirstLabel(double newStart) {
    const double lowest = m_elevationMode ? m_rangeMinimum : 0.0;
    if (!(lowest <= newStart && newStart < getRangeEnd()))
        return false;

    std::vector<double> labels{0.0};
    for (int k = 1; k < getNumLabels(); ++k) {
        // In a range of 0 to 300 with the default labels, a new start of 150 drops 99, moves 198
        // to 48 / 150 = 0.32 and leaves the end at 1. A label exactly at the new start goes too,
        // as it would repeat the 0.
        if (const double value = getLabelValue(k, !m_elevationMode); value > newStart)
            labels.push_back((value - newStart) / (getRangeEnd() - newStart));
    }
    m_labels = std::move(labels);
    return true;
}

bool GradientPreset::moveLastLabel(double newEnd) {
    const double highest = m_elevationMode ? m_rangeMaximum : fullIntensity;
    if (!(getRangeStart() < newEnd && newEnd <= highest))
        return false;

    std::vector<double> labels;
    for (int k = 0; k < getNumLabels() - 1; ++k) {
        // A new end of 150 in that range moves 99 to 0.66 and drops 198.
        if (const double value = getLabelValue(k, !m_elevationMode); value < newEnd)
            labels.push_back((value - getRangeStart()) / (newEnd - getRangeStart()));
    }
    labels.push_back(1.0);
    m_labels = std::move(labels);
    return true;
}

} // namespace Calvenor::Vistrane::Engine
