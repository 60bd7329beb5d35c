#pragma once

#include <vistrane/voxel/clip_flag.h>
#include <vistrane/voxel/region_word.h>

#include <atomic>

namespace Calvenor::Vistrane::Engine {

/// What editing keeps alike for a scan and for a block. The loading worker may read it while the host writes.
///
/// The project's spatial filters set the external clip flag and the clip stack sets the internal one; everyone else
/// reads their combination.
class EditState : public RegionWord {
public:
    ClipFlag getClipFlag() const { return m_clipFlag; }
    bool isClipFlag(ClipFlag flag) const { return m_clipFlag == flag; }
    ClipFlag getInternalClipFlag() const { return m_internalClipFlag; }
    bool isInternalClipFlag(ClipFlag flag) const { return m_internalClipFlag == flag; }
    ClipFlag getExternalClipFlag() const { return m_externalClipFlag; }

    void setExternalClipFlag(ClipFlag flag) {
        m_externalClipFlag = flag;
        updateClipFlag();
    }
    void setInternalClipFlag(ClipFlag flag) {
        m_internalClipFlag = flag;
        updateClipFlag();
    }
    /// The two setters do this themselves. The host may set one flag while the loader sets the other, so whoever stores
    /// the combination looks again whether it still holds.
    void updateClipFlag() {
        const auto combination = [this] { return combineClipFlags(m_externalClipFlag, m_internalClipFlag); };
        do {
            m_clipFlag = combination();
        } while (m_clipFlag != combination());
    }

    /// Whether a record with the file's delete flag has been seen. Records that were never read may carry one too.
    bool getHasPeristentDeletedPts() const { return m_hasPersistentDeletedPoints; }
    void setHasPeristentDeletedPts(bool has) { m_hasPersistentDeletedPoints = has; }

private:
    std::atomic<ClipFlag> m_clipFlag = ClipFlag::NotClipped;
    std::atomic<ClipFlag> m_externalClipFlag = ClipFlag::NotClipped;
    std::atomic<ClipFlag> m_internalClipFlag = ClipFlag::NotClipped;
    std::atomic<bool> m_hasPersistentDeletedPoints = false;
};

} // namespace Calvenor::Vistrane::Engine
