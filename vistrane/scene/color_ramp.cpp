/*
 * Bakes coloured nodes into a row of RGB bytes, and looks colours up either by texel or by
 * position between the nodes. `update` does the baking: it maps the preset's range to texels and
 * fills the stretch between each pair of neighbouring nodes through `fillTexels` and `setColorAt`.
 * Neighbours are taken in vector order, so the nodes must be sorted first. Since all ramps share
 * the preset, a range or width set through one ramp leaves the textures of the others as they were
 * until their own `update`.
 */
#include <vistrane/scene/color_ramp.h>

#include <vistrane/platform/math/math.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

VqVector3f colorOf(const alColorRampIndex& node) {
    return {node.r, node.g, node.b};
}

/// The colour at the lower end of the segment between two neighbouring nodes; the upper end has that of `upper`.
VqVector3f lowerEndColor(const alColorRampIndex& lower, const alColorRampIndex& upper, int width) {
    // Giving the lower end the upper colour makes both ends equal, so the blend comes out flat.
    return colorOf(lower.solid || width == alColorRamp::bandedRampWidth ? upper : lower);
}

// Both ends are inclusive, and neither is clamped to the texture.
struct TexelSpan {
    int first;
    int last;
};

/// The texels that the preset's range takes up. With a wild range they lie far outside the texture.
TexelSpan spanOfRange(const GradientPreset& preset) {
    const bool elevation = preset.isElevationMode();
    const double bottom = elevation ? preset.getRangeMinimum() : 0.0;
    const double top = elevation ? preset.getRangeMaximum() : GradientPreset::fullIntensity;
    // Equal limits would divide by zero below, so they count as 1 apart.
    const double extent = top == bottom ? 1.0 : top - bottom;
    const int lastTexel = preset.getRampWidth() - 1;
    // With limits 0 and 100 and 256 texels, a range from 20 to 80 takes up texels 51 to 204.
    const auto texelOf = [&](double value) { return VqMath::saturate<int>((value - bottom) * lastTexel / extent); };
    return {texelOf(preset.getRangeStart()), texelOf(preset.getRangeEnd())};
}

// Mirrors the position: in a span from 51 to 204, t = 1 lands on 51 and t = 0 on 204.
int texelOfNode(const alColorRampIndex& node, const TexelSpan& span) {
    const auto first = static_cast<float>(span.first);
    return VqMath::saturate<int>((1.0f - node.t) * (static_cast<float>(span.last) - first) + first);
}

} // namespace

alColorRamp::alColorRamp(const std::wstring& name) : m_name(name) {
    GradientPreset& shared = preset();
    shared.setLabelRounding(1);
    shared.setRampWidth(getMaxRampWidth());
    shared.setIsFixedStyle(true);
    shared.setIsElevationMode(true);
    shared.setIntensityRangeStart(0.0);
    shared.setIntensityRangeEnd(GradientPreset::fullIntensity);
    shared.setElevationRangeStart(0.0);
    shared.setElevationRangeEnd(GradientPreset::defaultTopElevation);
    shared.setOutRangePointDisplayMode(OUT_RANGE_POINT_DISPLAY_MODE::EndColor);
    update();
}

alColorRamp::alColorRamp(const alColorRamp& source) {
    *this = source;
    // If the preset's width is unusable, `update` returns early and the texture copied above
    // stays.
    update();
}

void alColorRamp::setRampType(int type) {
    m_interpolation = type;
    update();
}

// Nodes

void alColorRamp::addColorNode(const alColorRampIndex& node) {
    if (getNumColors() < maxNodes)
        m_nodes.push_back(node);
}

// The bounds check that the node setters share. The pointer goes into the vector, so adding or
// removing nodes can invalidate it.
alColorRampIndex* alColorRamp::getColorRampIndexAt(int index) {
    return index >= 0 && index < getNumColors() ? &m_nodes[index] : nullptr;
}

bool alColorRamp::removeColorNode(int index) {
    if (!getColorRampIndexAt(index))
        return false;
    m_nodes.erase(m_nodes.begin() + index);
    update();
    return true;
}

void alColorRamp::updateColorNode(int index, float r, float g, float b, bool solid, float t) {
    // The new node is built in full before it is assigned, so `node->t` still yields the old
    // position.
    if (alColorRampIndex* node = getColorRampIndexAt(index))
        *node = {r, g, b, solid, t >= 0.0f ? t : node->t};
    update();
}

void alColorRamp::setColorNodePosition(int index, float t) {
    if (alColorRampIndex* node = getColorRampIndexAt(index); node && t >= 0.0f && t <= 1.0f)
        node->t = t;
}

void alColorRamp::setColorNodeValue(int index, float r, float g, float b) {
    if (alColorRampIndex* node = getColorRampIndexAt(index))
        *node = {r, g, b, node->solid, node->t};
}

void alColorRamp::setColorNodeSolid(int index, bool solid) {
    if (alColorRampIndex* node = getColorRampIndexAt(index))
        node->solid = solid;
}

void alColorRamp::clearColors() {
    m_nodes.clear();
    // Only the bytes are zeroed; the texture keeps its width.
    std::ranges::fill(m_texture, 0);
}

// An insertion sort: each node is rotated back to just behind the last one that is not greater,
// which keeps equal positions in order. For 0, 0.5, 0.2 the last moves in front of 0.5.
void alColorRamp::sort() {
    for (auto node = m_nodes.begin(); node != m_nodes.end(); ++node)
        std::rotate(std::upper_bound(m_nodes.begin(), node, *node, compareColorNodePosition), node, node + 1);
}

void alColorRamp::createDefaultHue() {
    preset().addDefaultLabels();
    addColorNode(0.0f, 0.0f, 255.0f, false, 0.0f);
    addColorNode(0.0f, 255.0f, 0.0f, false, 0.5f);
    addColorNode(255.0f, 0.0f, 0.0f, false, 1.0f);
    // The new nodes were appended behind any that were there already, so they have to be sorted
    // in.
    sort();
    update();
}

void alColorRamp::test() {
    constexpr int randomNodes = 10;
    const auto component = [] { return static_cast<float>(VqMath::random(0, 255)); };
    for (int i = 0; i < randomNodes; ++i)
        addColorNode(component(), component(), component(), false, VqMath::random(0.0f, 1.0f));
    sort();
    update();
}

// Texture

void alColorRamp::update() {
    const int width = getRampWidth();
    // An unusable width leaves the old texture in place.
    if (!isUsableWidth(width))
        return;
    m_texture.assign(static_cast<std::size_t>(width) * bytesPerTexel, 0);
    // Without nodes, or with a single texel, the zeros just written stay, so the ramp is black.
    if (m_nodes.empty() || width == 1)
        return;

    const TexelSpan span = spanOfRange(preset());
    // The texture runs backwards, so the texels ahead of the span take the colour of the highest
    // node.
    if (span.first > 0)
        fillTexels(0, span.first, colorOf(m_nodes.back()), colorOf(m_nodes.back()));
    // Going from the highest node down walks the texels upwards. Neighbouring segments share a
    // texel, and the later one overwrites it with the node's own colour, which is what starts a
    // new band after a solid segment.
    for (std::size_t i = m_nodes.size() - 1; i > 0; --i) {
        const alColorRampIndex& upper = m_nodes[i];
        const alColorRampIndex& lower = m_nodes[i - 1];
        fillTexels(texelOfNode(upper, span), texelOfNode(lower, span), colorOf(upper),
                   lowerEndColor(lower, upper, width));
    }
    if (span.last < width - 1)
        fillTexels(span.last, width - 1, colorOf(m_nodes.front()), colorOf(m_nodes.front()));
}

/// Blends from one colour to the other over the texels `first` to `last`, and writes those that the texture has.
void alColorRamp::fillTexels(int first, int last, const VqVector3f& from, const VqVector3f& to) {
    // The span's ends can lie near opposite limits of `int`, where a 32-bit difference would
    // overflow.
    const auto stepsTo = [first](int texel) { return static_cast<float>(std::int64_t{texel} - first); };
    // Only the loop is clamped, while the weights still count from the real ends: for -100 to 100,
    // texel 0 is blended at 0.5. Taking `to` directly at `last` also avoids 0 / 0 when both ends
    // are the same texel.
    for (int texel = std::max(first, 0); texel <= std::min(last, getTextureWidth() - 1); ++texel)
        setColorAt(texel, texel == last ? to : VqVector3f::lerp(from, to, stepsTo(texel) / stepsTo(last)));
}

// Does not check `texel`; `fillTexels` has already clamped it to the texture.
void alColorRamp::setColorAt(int texel, const VqVector3f& color) {
    for (int channel = 0; channel < bytesPerTexel; ++channel)
        m_texture[texel * bytesPerTexel + channel] = static_cast<unsigned char>(VqMath::saturate<int>(color[channel]));
}

bool alColorRamp::getColorAt(int texel, unsigned char& r, unsigned char& g, unsigned char& b) const {
    r = g = b = 0;
    if (texel < 0 || texel >= getTextureWidth())
        return false;
    const unsigned char* rgb = &m_texture[texel * bytesPerTexel];
    r = rgb[0];
    g = rgb[1];
    b = rgb[2];
    return true;
}

VqVector3f alColorRamp::getColorAt(float t) const {
    if (m_nodes.empty())
        return {};
    // Negated, so that a NaN position ends here with the first node's colour.
    if (!(t > m_nodes.front().t))
        return colorOf(m_nodes.front());
    if (!(t < m_nodes.back().t))
        return colorOf(m_nodes.back());

    // The two returns above leave `t` strictly between the first and last positions. A node is
    // therefore found, it is not the first, and the one before it lies below `t`, so the divisor
    // is positive.
    const auto upper = std::ranges::find_if(m_nodes, [t](const alColorRampIndex& node) { return node.t >= t; });
    const alColorRampIndex& lower = *(upper - 1);
    // Banding goes by the texture's width, not the preset's, so the answer agrees with the bytes
    // last built.
    return VqVector3f::lerp(lowerEndColor(lower, *upper, getTextureWidth()), colorOf(*upper),
                            (t - lower.t) / (upper->t - lower.t));
}

// Changes only the preset, which lets `onLoad` set the width without rebuilding the texture too
// early.
bool alColorRamp::storeWidth(int width) {
    if (width != 0 && !isUsableWidth(width))
        return false;
    preset().setRampWidth(width == 0 ? getMaxRampWidth() : width);
    return true;
}

void alColorRamp::setRampWidth(int width) {
    const int before = getRampWidth();
    // The second test catches a width already set through another ramp: the preset does not
    // change, but this texture is still behind.
    if (storeWidth(width) && (getRampWidth() != before || getRampWidth() != getTextureWidth()))
        update();
}

// The preset's settings

void alColorRamp::setRangeMinMax(double minimum, double maximum) {
    constexpr double limit = 1'000'000.0;
    // Negated, so that NaN is refused too; both limits are exclusive.
    if (!(-limit < minimum && minimum <= maximum && maximum < limit))
        return;
    // A range of 5 to 5 becomes 5 to 6.
    if (maximum == minimum)
        maximum += 1.0;

    preset().setRangeMinimum(minimum);
    preset().setRangeMaximum(maximum);
    if (getElevationUpdateMode() == ElevationUpdateMode::Automatic) {
        setElevationRangeStart(minimum);
        setElevationRangeEnd(maximum);
    }
    update();
}

void alColorRamp::setLabelNodeValue(int index, double value) {
    const bool first = index == 0;
    const bool last = index == getNumLabels() - 1;
    // A refused label must not move the range, and neither may one in the middle.
    if (!preset().setLabelNodeValue(index, value) || !(first || last))
        return;
    // A sole label is both first and last; it counts as first and moves only the start.
    if (first)
        setRangeStart(value);
    else
        setRangeEnd(value);
    update();
}

void alColorRamp::reset() {
    preset().reset();
    update();
}

void alColorRamp::cancel() {
    GradientPreset::restore();
    // The width and ranges belong to the preset, so the texture has to be rebuilt to match what
    // was restored.
    update();
}

} // namespace Calvenor::Vistrane::Engine
