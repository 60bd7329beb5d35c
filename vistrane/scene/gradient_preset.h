#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// The process-wide settings of colouring by ramp: the ranges it covers, its legend's labels and its texture's width.
///
/// To let the user edit them call `backup`, and afterwards `save` to keep the edit or `restore` to drop it.
/// For the host's thread only.
class GradientPreset {
public:
    enum class ElevationUpdateMode : std::int32_t {
        Automatic = 0, ///< The elevation range follows the range minimum and maximum.
        Manual = 1,
    };

    /// What becomes of points outside the range.
    enum class OUT_RANGE_POINT_DISPLAY_MODE : std::int32_t { EndColor = 0, OwnColor = 1, Hidden = 2 };

    static constexpr int maxLabels = 50;
    static constexpr int defaultRampWidth = 2048;
    static constexpr double defaultTopElevation = 300.0;
    /// Intensities are in percent.
    static constexpr double fullIntensity = 100.0;

    /// The current preset, made on first use. Fetch it anew each time: `restore` replaces it.
    static GradientPreset* instance();

    void reset() { *this = GradientPreset(); }
    /// Keeps a copy of these settings, in place of any earlier one.
    void backup();
    /// Makes the backup, if there is one, the current preset. That destroys the present one.
    static void restore();
    /// Drops the backup.
    static void save();

    // Ranges

    /// True to colour by elevation, false by intensity.
    bool isElevationMode() const { return m_elevationMode; }
    void setIsElevationMode(bool elevation) { m_elevationMode = elevation; }
    /// The elevation range or the intensity range, according to the mode.
    double getRangeStart() const { return m_elevationMode ? m_elevationStart : m_intensityStart; }
    void setRangeStart(double start) { (m_elevationMode ? m_elevationStart : m_intensityStart) = start; }
    double getRangeEnd() const { return m_elevationMode ? m_elevationEnd : m_intensityEnd; }
    void setRangeEnd(double end) { (m_elevationMode ? m_elevationEnd : m_intensityEnd) = end; }
    double getIntensityRangeStart() const { return m_intensityStart; }
    void setIntensityRangeStart(double percent) { m_intensityStart = percent; }
    double getIntensityRangeEnd() const { return m_intensityEnd; }
    void setIntensityRangeEnd(double percent) { m_intensityEnd = percent; }
    double getElevationRangeStart() const { return m_elevationStart; }
    void setElevationRangeStart(double elevation) { m_elevationStart = elevation; }
    double getElevationRangeEnd() const { return m_elevationEnd; }
    void setElevationRangeEnd(double elevation) { m_elevationEnd = elevation; }
    /// The elevations that the whole texture spans; the elevation range lies within them.
    double getRangeMinimum() const { return m_rangeMinimum; }
    void setRangeMinimum(double elevation) { m_rangeMinimum = elevation; }
    double getRangeMaximum() const { return m_rangeMaximum; }
    void setRangeMaximum(double elevation) { m_rangeMaximum = elevation; }
    ElevationUpdateMode getElevationUpdateMode() const { return m_elevationUpdateMode; }
    void setElevationUpdateMode(ElevationUpdateMode mode) { m_elevationUpdateMode = mode; }
    OUT_RANGE_POINT_DISPLAY_MODE getOutRangePointDisplayMode() const { return m_outRangeMode; }
    void setOutRangePointDisplayMode(OUT_RANGE_POINT_DISPLAY_MODE mode) { m_outRangeMode = mode; }
    /// In texels. At 512 a ramp shows bands instead of blends.
    int getRampWidth() const { return m_rampWidth; }
    void setRampWidth(int width) { m_rampWidth = width; }

    // Labels: positions in ascending order, from 0 at the start of the range to 1 at its end

    int getNumLabels() const { return static_cast<int>(m_labels.size()); }
    /// Ignored once there are `maxLabels`.
    void addLabelNode(double position);
    /// 0 for an index out of range.
    double getLabelPos(int index) const;
    /// The intensity or the elevation at a label; 0 for an index out of range.
    double getLabelValue(int index, bool intensity) const;
    /// In the fixed style the remaining inner labels are spaced evenly again. False for an index out of range.
    bool removeLabelNode(int index);
    void clearLabels() { m_labels.clear(); }
    /// Moves a label to an elevation or intensity; the index after the last adds one. Moving the first or the last
    /// drops the labels it passes and rescales the rest for a range that starts or ends at `value`, which the caller
    /// then sets. False, with nothing changed, when the label may not go there.
    bool setLabelNodeValue(int index, double value);
    /// Whether the labels are kept evenly spaced.
    bool isFixedStyle() const { return m_fixedStyle; }
    void setIsFixedStyle(bool fixed) { m_fixedStyle = fixed; }
    /// Sets the fixed style by whether the inner labels are evenly spaced, within one percent.
    void detectFixedStyle();
    /// Kept for the host's legend.
    int getLabelRounding() const { return m_labelRounding; }
    void setLabelRounding(int rounding) { m_labelRounding = rounding; }
    /// Adds labels at 0, 0.33, 0.66 and 1, even where there already are some.
    void addDefaultLabels();

private:
    GradientPreset() { addDefaultLabels(); }

    bool hasLabel(int index) const { return index >= 0 && index < getNumLabels(); }
    bool moveFirstLabel(double newStart);
    bool moveLastLabel(double newEnd);

    static std::unique_ptr<GradientPreset> mGradientPreset;
    static std::unique_ptr<GradientPreset> mBackupPreset;

    std::vector<double> m_labels;
    int m_labelRounding = 1;
    int m_rampWidth = defaultRampWidth;
    double m_intensityStart = 0.0;
    double m_intensityEnd = fullIntensity;
    double m_elevationStart = 0.0;
    double m_elevationEnd = defaultTopElevation;
    double m_rangeMinimum = 0.0;
    double m_rangeMaximum = defaultTopElevation;
    ElevationUpdateMode m_elevationUpdateMode = ElevationUpdateMode::Automatic;
    OUT_RANGE_POINT_DISPLAY_MODE m_outRangeMode = OUT_RANGE_POINT_DISPLAY_MODE::EndColor;
    bool m_fixedStyle = true;
    bool m_elevationMode = true;
};

using ElevationUpdateMode = GradientPreset::ElevationUpdateMode;
using OUT_RANGE_POINT_DISPLAY_MODE = GradientPreset::OUT_RANGE_POINT_DISPLAY_MODE;

} // namespace Calvenor::Vistrane::Engine
