#pragma once

#include <vistrane/platform/math/vector.h>

#include <array>
#include <bitset>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class CvqpClassificationManager;
struct ClassificationManagerNode;
struct ClassificationNode;

/// For each LiDAR class: whether it occurs in the loaded data, its colour, and whether it is shown.
/// A colour's fourth component is the visibility, so the array goes to the point program as it is.
/// Codes of 256 and more are ignored.
class PointClassificationManager {
public:
    static constexpr int classCount = 256;

    PointClassificationManager();

    bool isClassificationValid(unsigned short code) const { return code < classCount; }

    /// A class that was absent becomes present and visible.
    void addClassification(unsigned short code);
    void addClassifications(const std::vector<unsigned short>& codes);
    /// The class becomes absent and visible.
    void removeClassification(unsigned short code);
    /// Removes every class; the colours stay.
    void reset();
    bool hasClassification() const { return m_present.any(); }
    /// The present classes, ascending.
    std::vector<unsigned short> getClassifications() const;
    /// The codes of `before` that are not in `after`, ascending and each once.
    std::vector<unsigned short> getRemovedClassifications(const std::vector<unsigned short>& before,
                                                          const std::vector<unsigned short>& after) const;

    /// True for an invalid code.
    bool isClassificationVisible(unsigned short code) const;
    void setClassificationVisible(unsigned short code, bool visible);
    /// Counts the absent classes too.
    bool allClassificationsVisible() const;

    /// The current colours of all 256 classes.
    const VqVector4T<float>* getDefaultLidarColors() const { return m_colors.data(); }
    /// The colour of class 0 for an invalid code.
    const VqVector4T<float>& getColorAt(int code) const;
    void setColorAt(const VqVector4T<float>& color, int code);

    /// A class that is already present keeps its state.
    void loadClassification(const ClassificationNode& record);
    void onLoad(ClassificationManagerNode* record);
    void onSave(CvqpClassificationManager* element) const;

private:
    void setDefaultColors();
    void addClass(unsigned short code, bool visible);

    std::bitset<classCount> m_present;
    std::array<VqVector4T<float>, classCount> m_colors;
};

} // namespace Calvenor::Vistrane::Engine
