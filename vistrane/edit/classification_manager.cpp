/*
 * Keeps two tables indexed by class code: which classes are present, and a colour whose fourth
 * component is the visibility. Adding or removing a class changes its presence and visibility but
 * leaves red, green and blue alone. Setters ignore codes outside the tables, and getters answer
 * them with a fallback.
 */
#include <vistrane/edit/classification_manager.h>

#include <algorithm>
#include <set>

namespace Calvenor::Vistrane::Engine {
namespace {

using Rgb = VqVector3T<float>;

// The position in the list is the class code. Channels run from 0 to 255 here and are scaled to 0
// to 1 in `setDefaultColors`.
constexpr std::array<Rgb, 15> standardClassColors{{
    {153, 153, 153}, // never classified
    {153, 153, 153}, // unassigned
    {127, 95, 0},    // ground
    {124, 165, 0},   // low vegetation
    {82, 165, 0},    // medium vegetation
    {41, 165, 0},    // high vegetation
    {255, 191, 0},   // building
    {191, 0, 255},   // low point
    {255, 127, 255}, // model key point
    {0, 191, 255},   // water
    {153, 153, 153}, // rail
    {153, 153, 153}, // road surface
    {51, 51, 51},    // overlap
    {153, 153, 153}, // wire guard
    {20, 160, 160},  // wire conductor
}};

constexpr std::array<Rgb, 8> colorCycle{{{60, 60, 60},
                                         {152, 145, 148},
                                         {240, 0, 235},
                                         {150, 20, 160},
                                         {0, 30, 255},
                                         {5, 170, 30},
                                         {245, 245, 0},
                                         {255, 110, 5}}};

// `setColorAt` can store any fourth component, so visibility is a threshold: 0.05 counts as
// hidden, 0.2 as shown.
bool isShown(const VqVector4T<float>& color) {
    return color.w > 0.1f;
}

// Codes arrive here as int, so negative ones have to be ruled out too.
bool isClassCode(int code) {
    return code >= 0 && code < PointClassificationManager::classCount;
}

} // namespace

PointClassificationManager::PointClassificationManager() {
    setDefaultColors();
}

void PointClassificationManager::setDefaultColors() {
    for (std::size_t code = 0; code < m_colors.size(); ++code) {
        // Code 15 is the first past the standard list and takes entry 15 % 8 = 7 of the cycle;
        // code 16 starts again at entry 0.
        const Rgb& rgb =
            code < standardClassColors.size() ? standardClassColors[code] : colorCycle[code % colorCycle.size()];
        m_colors[code] = {rgb / 255.0f, 1.0f};
    }
}

void PointClassificationManager::addClassification(unsigned short code) {
    addClass(code, true);
}

void PointClassificationManager::addClass(unsigned short code, bool visible) {
    // Visibility is set only when the class first appears, so adding a present class again does
    // not show one that was hidden.
    if (isClassificationValid(code) && !m_present[code]) {
        m_present[code] = true;
        setClassificationVisible(code, visible);
    }
}

void PointClassificationManager::addClassifications(const std::vector<unsigned short>& codes) {
    for (const unsigned short code : codes)
        addClassification(code);
}

void PointClassificationManager::removeClassification(unsigned short code) {
    if (isClassificationValid(code)) {
        m_present[code] = false;
        // An absent class must not stay hidden, or `allClassificationsVisible`, which looks at
        // absent classes too, would go on answering false.
        setClassificationVisible(code, true);
    }
}

void PointClassificationManager::reset() {
    for (unsigned short code = 0; code < classCount; ++code)
        removeClassification(code);
}

std::vector<unsigned short> PointClassificationManager::getClassifications() const {
    std::vector<unsigned short> codes;
    for (unsigned short code = 0; code < classCount; ++code)
        if (m_present[code])
            codes.push_back(code);
    return codes;
}

std::vector<unsigned short>
PointClassificationManager::getRemovedClassifications(const std::vector<unsigned short>& before,
                                                      const std::vector<unsigned short>& after) const {
    // The set sorts the codes and drops repeats: {5, 2, 5, 9} before and {2} after give {5, 9}.
    // The presence table plays no part.
    std::set<unsigned short> removed(before.begin(), before.end());
    for (const unsigned short code : after)
        removed.erase(code);
    return {removed.begin(), removed.end()};
}

bool PointClassificationManager::isClassificationVisible(unsigned short code) const {
    return !isClassificationValid(code) || isShown(m_colors[code]);
}

void PointClassificationManager::setClassificationVisible(unsigned short code, bool visible) {
    if (isClassificationValid(code))
        m_colors[code].w = visible ? 1.0f : 0.0f;
}

bool PointClassificationManager::allClassificationsVisible() const {
    return std::ranges::all_of(m_colors, isShown);
}

const VqVector4T<float>& PointClassificationManager::getColorAt(int code) const {
    return m_colors[isClassCode(code) ? code : 0];
}

// Replaces the visibility along with the colour, so a caller that wants to keep a class hidden
// must pass a fourth component of at most 0.1.
void PointClassificationManager::setColorAt(const VqVector4T<float>& color, int code) {
    if (isClassCode(code))
        m_colors[code] = color;
}

} // namespace Calvenor::Vistrane::Engine
