#include <vistrane/voxel/rebuild/flag_journal.h>

#include <algorithm>
#include <ranges>

namespace Calvenor::Vistrane::Engine {

bool FlagJournal::writeFlags(std::uint64_t offset, std::span<const VoxelLeafNode> records,
                             std::vector<bool> flaggedBefore) {
    // Noted first: a write that fails may have stored a part.
    m_written.push_back({.offset = offset, .bytesBefore = {}, .flaggedBefore = std::move(flaggedBefore)});
    return m_file.writeAt(offset, records.data(), records.size_bytes());
}

bool FlagJournal::writeBytes(std::uint64_t offset, const void* bytes, std::size_t count) {
    std::vector<std::byte> before(count);
    if (!m_file.readAt(offset, before.data(), count))
        return false;
    m_written.push_back({.offset = offset, .bytesBefore = std::move(before), .flaggedBefore = {}});
    return m_file.writeAt(offset, bytes, count);
}

void FlagJournal::commit() {
    for (const auto& step : m_steps)
        step();
    m_steps.clear();
    m_written.clear();
}

bool FlagJournal::putBack() {
    m_steps.clear();
    bool restored = true;
    for (const Written& written : std::views::reverse(m_written))
        restored &= restore(written);
    m_written.clear();
    return restored && m_file.flush();
}

bool FlagJournal::restore(const Written& written) {
    if (written.flaggedBefore.empty())
        return m_file.writeAt(written.offset, written.bytesBefore.data(), written.bytesBefore.size());
    std::vector<VoxelLeafNode> records(written.flaggedBefore.size());
    const std::span<const VoxelLeafNode> stored(records);
    if (!m_file.readAt(written.offset, records.data(), stored.size_bytes()))
        return false;
    for (std::size_t index = 0; index < records.size(); ++index)
        records[index].setDeleteFlag(written.flaggedBefore[index]);
    return m_file.writeAt(written.offset, records.data(), stored.size_bytes());
}

} // namespace Calvenor::Vistrane::Engine
