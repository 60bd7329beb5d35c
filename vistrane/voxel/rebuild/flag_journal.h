#pragma once

#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/voxel/file/node_records.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// Writes a change of delete flags into a scan file so that it can be taken back whole, and holds back what the
/// loaded blocks are to learn of it until every write has been made.
///
/// A pass writes block after block and reads between the writes; when any of that fails, `putBack` leaves the file as
/// it was. For each block it keeps one bit a record, not the records.
class FlagJournal {
public:
    /// `file` is open for writing and outlives the journal.
    explicit FlagJournal(VqMemoryMapFile& file) : m_file(file) {}

    VqMemoryMapFile& file() const { return m_file; }

    /// Writes `records` at `offset` over stored records that differ from them in the delete flag alone, which was
    /// `flaggedBefore` for each.
    bool writeFlags(std::uint64_t offset, std::span<const VoxelLeafNode> records, std::vector<bool> flaggedBefore);
    /// Writes `count` bytes at `offset`, keeping those that they replace. False, writing nothing, when those cannot
    /// be read.
    bool writeBytes(std::uint64_t offset, const void* bytes, std::size_t count);
    /// A step for once the change is in the file; it runs in `commit`, in the order given, and never after `putBack`.
    void whenWritten(std::function<void()> step) { m_steps.push_back(std::move(step)); }

    /// Runs the held steps. The caller has flushed the file.
    void commit();
    /// Restores what was written, latest first, and flushes; the held steps are dropped. False when a read or a
    /// write of that fails too, which leaves the file partly restored.
    bool putBack();

private:
    struct Written {
        std::uint64_t offset;
        std::vector<std::byte> bytesBefore; // for `writeBytes`
        std::vector<bool> flaggedBefore;    // for `writeFlags`
    };

    bool restore(const Written& written);

    VqMemoryMapFile& m_file;
    std::vector<Written> m_written;
    std::vector<std::function<void()>> m_steps;
};

} // namespace Calvenor::Vistrane::Engine
