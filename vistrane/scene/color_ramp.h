#pragma once

#include <vistrane/platform/math/vector.h>
#include <vistrane/scene/gradient_preset.h>

#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace Calvenor::Vistrane::Engine {

class CvqpActiveColorRamp;

/// One colour of a ramp.
struct alColorRampIndex {
    float r = 0.0f; ///< The components run from 0 to 255.
    float g = 0.0f;
    float b = 0.0f;
    bool solid = false; ///< From here to the next node the ramp has that node's colour, without a blend.
    float t = 0.0f;     ///< The position, from 0 to 1.
};

/// Coloured nodes along 0 to 1, and the one-row RGB texture made from them that colours points by elevation or
/// intensity. The texture runs backwards: t = 1 is at its first texel.
///
/// Ranges, labels and width are not the ramp's own but those of the process-wide `GradientPreset`. Unless an
/// operation says that it updates, a change reaches the texture with the next `update`. For the host's thread only.
class alColorRamp {
public:
    static constexpr int maxNodes = 50;
    /// The width at which every segment is a band of one colour.
    static constexpr int bandedRampWidth = 512;
    /// Widths beyond this, which no graphics card could take, are refused.
    static constexpr int rampWidthLimit = 65536;

    /// A black ramp without nodes. Resets the preset's width, modes, ranges and label rounding, for all ramps.
    explicit alColorRamp(const std::wstring& name);
    /// Makes its texture from the preset as it is now.
    alColorRamp(const alColorRamp& source);
    /// Takes the source's texture as it stands.
    alColorRamp& operator=(const alColorRamp& source) = default;

    void setName(const std::wstring& name) { m_name = name; }
    const std::wstring& getName() const { return m_name; }
    /// Whether elevations are measured within a visible limit box.
    void setRangeRelative(bool relative) { m_rangeRelative = relative; }
    bool isRangeRelative() const { return m_rangeRelative; }
    /// Kept and saved for the host; the texture does not depend on it. Updates.
    void setRampType(int type);
    int getRampType() const { return m_interpolation; }
    /// Kept for the host.
    void setRepeatHeight(float height) { m_repeatHeight = height; }
    float getRepeatHeight() const { return m_repeatHeight; }

    // Nodes: an index out of range is ignored. After adding or moving nodes call `sort` and `update`

    /// Ignored once there are `maxNodes`.
    void addColorNode(const alColorRampIndex& node);
    void addColorNode(float r, float g, float b, bool solid, float t) { addColorNode({r, g, b, solid, t}); }
    /// Updates. False for an index out of range.
    bool removeColorNode(int index);
    /// A negative `t` leaves the node where it is. Updates.
    void updateColorNode(int index, float r, float g, float b, bool solid, float t);
    /// Ignored unless `t` is 0 to 1.
    void setColorNodePosition(int index, float t);
    void setColorNodeValue(int index, float r, float g, float b);
    void setColorNodeSolid(int index, bool solid);
    /// Null for an index out of range.
    alColorRampIndex* getColorRampIndexAt(int index);
    int getNumColors() const { return static_cast<int>(m_nodes.size()); }
    /// Also blackens the texture.
    void clearColors();
    /// By position. Nodes at the same one, which make a hard edge, keep their order.
    void sort();
    static bool compareColorNodePosition(const alColorRampIndex& a, const alColorRampIndex& b) { return a.t < b.t; }
    /// Adds blue, green and red, and the preset's default labels, to what is there already. Updates.
    void createDefaultHue();
    /// Adds ten random nodes. Updates.
    void test();

    // Texture

    /// Rebuilds the texture from the nodes and the preset.
    void update();
    /// Three bytes for each of `getTextureWidth` texels, valid until the ramp next changes.
    const unsigned char* getTextureData() const { return m_texture.data(); }
    /// The width as of the last update. It differs from `getRampWidth` once something else has changed the preset.
    int getTextureWidth() const { return static_cast<int>(m_texture.size()) / bytesPerTexel; }
    /// False, with black, for a texel outside the texture.
    bool getColorAt(int texel, unsigned char& r, unsigned char& g, unsigned char& b) const;
    /// The colour at position `t` between the nodes, from 0 to 255; black without nodes.
    VqVector3T<float> getColorAt(float t) const;
    /// 0 stands for `getMaxRampWidth`; a negative width, or one beyond `rampWidthLimit`, is ignored.
    /// Updates when the width changes.
    void setRampWidth(int width);
    int getRampWidth() const { return preset().getRampWidth(); }
    /// The width of a smooth ramp.
    static int getMaxRampWidth() { return GradientPreset::defaultRampWidth; }
    bool isSmoothRamp() const { return getRampWidth() == getMaxRampWidth(); }

    // The preset's settings

    /// The elevations that the texture spans, made at least 1 apart when equal. Ignored unless they are in order and
    /// within a million of 0. Updates.
    void setRangeMinMax(double minimum, double maximum);
    /// Moves a label as the preset does. Moving the first or the last also moves that end of the range, and updates.
    void setLabelNodeValue(int index, double value);
    /// Resets the preset and updates; the nodes stay.
    void reset();
    void backup() { preset().backup(); }
    /// Goes back to the preset's backup and updates.
    void cancel();
    void save() { GradientPreset::save(); }

    double getRangeMin() const { return preset().getRangeMinimum(); }
    double getRangeMax() const { return preset().getRangeMaximum(); }
    double getRangeStart() const { return preset().getRangeStart(); }
    void setRangeStart(double start) { preset().setRangeStart(start); }
    double getRangeEnd() const { return preset().getRangeEnd(); }
    void setRangeEnd(double end) { preset().setRangeEnd(end); }
    double getElevationRangeStart() const { return preset().getElevationRangeStart(); }
    void setElevationRangeStart(double elevation) { preset().setElevationRangeStart(elevation); }
    double getElevationRangeEnd() const { return preset().getElevationRangeEnd(); }
    void setElevationRangeEnd(double elevation) { preset().setElevationRangeEnd(elevation); }
    double getIntensityRangeStart() const { return preset().getIntensityRangeStart(); }
    void setIntensityRangeStart(double percent) { preset().setIntensityRangeStart(percent); }
    double getIntensityRangeEnd() const { return preset().getIntensityRangeEnd(); }
    void setIntensityRangeEnd(double percent) { preset().setIntensityRangeEnd(percent); }
    ElevationUpdateMode getElevationUpdateMode() const { return preset().getElevationUpdateMode(); }
    void setElevationUpdateMode(ElevationUpdateMode mode) { preset().setElevationUpdateMode(mode); }
    OUT_RANGE_POINT_DISPLAY_MODE getOutRangePointDisplayMode() const { return preset().getOutRangePointDisplayMode(); }
    void setOutRangePointDisplayMode(OUT_RANGE_POINT_DISPLAY_MODE mode) { preset().setOutRangePointDisplayMode(mode); }
    int getLabelRounding() const { return preset().getLabelRounding(); }
    void setLabelRounding(int rounding) { preset().setLabelRounding(rounding); }
    bool isElevationMode() const { return preset().isElevationMode(); }
    void setIsElevationMode(bool elevation) { preset().setIsElevationMode(elevation); }
    bool isFixedStyle() const { return preset().isFixedStyle(); }
    void setIsFixedStyle(bool fixed) { preset().setIsFixedStyle(fixed); }
    int getNumLabels() const { return preset().getNumLabels(); }
    void addLabelNode(double position) { preset().addLabelNode(position); }
    bool removeLabelNode(int index) { return preset().removeLabelNode(index); }
    void clearLabels() { preset().clearLabels(); }
    double getLabelPos(int index) const { return preset().getLabelPos(index); }
    /// In percent when the range is relative, else as an elevation.
    double getLabelValue(int index) const { return getLabelValue(index, m_rangeRelative); }
    double getLabelValue(int index, bool intensity) const { return preset().getLabelValue(index, intensity); }

    // Saving and loading, of the ramp together with the preset

    void onSave(CvqpActiveColorRamp* element) const;
    /// Appends the elements of a preset file to `parent`. False when it is null.
    bool onSave(tinyxml2::XMLElement* parent) const;
    /// Reads a preset file, in single precision, and updates. What it lacks stays as it is, except the width (256) and
    /// the ramp type (0). False when `parent` is null, or when a value is refused (not a finite number, or an unusable
    /// width); such a value is skipped and the others are taken.
    bool onLoad(const tinyxml2::XMLElement* parent);

private:
    static constexpr int bytesPerTexel = 3;

    static GradientPreset& preset() { return *GradientPreset::instance(); }
    static bool isUsableWidth(int width) { return width > 0 && width <= rampWidthLimit; }
    static bool storeWidth(int width);

    void detectFixedStyle() { preset().detectFixedStyle(); }
    void setColorAt(int texel, const VqVector3T<float>& color);
    void fillTexels(int first, int last, const VqVector3T<float>& from, const VqVector3T<float>& to);

    std::wstring m_name;
    std::vector<alColorRampIndex> m_nodes;
    std::vector<unsigned char> m_texture;
    int m_interpolation = 1;
    float m_repeatHeight = 0.0f;
    bool m_rangeRelative = false;
};

} // namespace Calvenor::Vistrane::Engine
