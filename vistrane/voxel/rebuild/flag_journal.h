#pragma once

#include <vistrane/platform/code.h>
#include <vistrane/platform/files/in_use_mark.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/voxel/file/node_records.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace Calvenor::Vistrane::Engine {

/// What a journal's file begins with (docs/file-formats.md): which file the pass wrote into, as it was before, and how
/// far the journal may be trusted.
struct FlagJournalHeader {
    std::array<char, 8> magic;
    std::uint64_t device; ///< of the scan file
    std::uint64_t inode;
    std::uint64_t scanSize;
    std::uint32_t scanHeaderCrc;
    /// The entries that were whole and flushed before the last one was appended: one of them missing is damage.
    std::uint32_t sealedEntries;
    std::uint32_t state; ///< 0 while the pass may still be put back, 1 once it is done
    std::uint32_t crc;   ///< of the bytes before it
};

/// Writes a change of delete flags into a scan file so that it is whole or not there at all, wherever the process
/// stops, and holds back what the loaded blocks are to learn of it until it is whole.
///
/// Before its first write into the scan, the journal makes a file beside the file that the scan's path leads to
/// (`pathFor`) and, before each write, stores there and flushes what that write replaces and what it stores. `commit`
/// flushes the scan, marks the journal done, flushes it and removes it: that is the moment the change is made. Any
/// other end puts back what was written, the destructor too, so an exception cannot leave a part; the putting back
/// needs no memory. If the process dies before the end, or the putting back fails as well, the file stays, and
/// `playBack`, which opening a scan calls, puts the scan back then, but only onto the file, and the state of it, that
/// the pass left.
///
/// From its construction to its end the journal holds the scan (`holdScan`), so that no other pass, in this process or
/// another, reads flags that this one is about to change, or writes into the scan meanwhile.
class FlagJournal {
public:
    /// `file` is the scan's, open for writing, and outlives the journal. It is held, and a journal that an earlier
    /// pass left beside it is played back first; see `isReady`.
    explicit FlagJournal(VqMemoryMapFile& file);
    ~FlagJournal();
    FlagJournal(const FlagJournal&) = delete;
    FlagJournal& operator=(const FlagJournal&) = delete;

    /// False when the scan is held by another, or an earlier pass's journal could not be played back: then nothing may
    /// be changed, and every write answers false.
    bool isReady() const { return m_ready; }
    VqMemoryMapFile& file() const { return m_file; }

    /// Writes `records` at `offset` over stored records that differ from them in the delete flag alone, which was
    /// `flaggedBefore` for each.
    bool writeFlags(std::uint64_t offset, std::span<const VoxelLeafNode> records,
                    const std::vector<bool>& flaggedBefore);
    /// Writes `count` bytes at `offset`, keeping those that they replace. False, writing nothing, when those cannot
    /// be read.
    bool writeBytes(std::uint64_t offset, const void* bytes, std::size_t count);
    /// A step for once the change is made; it runs in `commit`, in the order given, and never after `putBack`. It must
    /// neither allocate nor throw.
    void whenWritten(std::function<void()> step) { m_steps.push_back(std::move(step)); }

    /// Flushes the scan, marks the journal done and flushes it, removes it and runs the held steps. False when a flush
    /// or the mark fails; the change is then put back. A journal that stays once it answered true, as its removal
    /// failed or was lost to a power cut, is known to be done and changes nothing.
    bool commit();
    /// Restores what was written, latest first, flushes, and removes the journal's file; the held steps are dropped.
    /// False when a read or a write of that fails too: the file and the journal's file then stay for `playBack`.
    bool putBack();

    /// Holds the open scan `file` against flag passes and the writes of `openScanForWriting`, in this process and in
    /// others, until it is closed or a journal on it ends, and plays back first what a pass that did not end wrote into
    /// it. False when another holds it, when its name no longer leads to it, or when `playBack` answers false: then
    /// nothing may be written into it.
    static bool holdScan(VqMemoryMapFile& file);
    /// Opens the scan file `file` names for a write that is no flag pass, and holds it (`holdScan`): every write into a
    /// scan other than a flag pass's, or a rebuild's, which replaces the file, opens it so. False, with the file
    /// closed, when it does not open or cannot be held.
    static bool openScanForWriting(VqMemoryMapFile& file);

    /// The journal of the scan file `scanPath`: beside the file that the path leads to through symbolic links, with
    /// ".flags-journal" added to its name, so that every name of the scan finds the same journal.
    static std::wstring pathFor(const std::wstring& scanPath);
    /// Puts back what a pass that did not end wrote into the scan at `scanPath`, and removes its journal. True also
    /// when there is no journal, when it was made before any write into the scan, when it is done, and when the scan
    /// already holds, where each entry wrote, what was there before. False, keeping the journal and leaving the scan
    /// alone, when it belongs to a pass that is still running, when it or the scan cannot be read or the scan cannot be
    /// written back, when it is damaged before its last entry, and when it tells of another file or of another state
    /// than the scan's: the scan must then not be opened. False also when memory runs out.
    static bool playBack(const std::wstring& scanPath);
    /// As `playBack`, but a `std::bad_alloc` comes through, for a caller that answers for memory apart.
    static bool playBackOrThrow(const std::wstring& scanPath);
    /// As `playBackOrThrow`, with the reason for a refusal: `FileNotAccessible` when the journal or the scan cannot be
    /// read or written or the journal is held by a running pass, `FileContentUnusable` when the journal is damaged or
    /// does not fit the scan (which then is another file, or was changed since, such as by a copy put back), and
    /// `Success` when nothing is pending any more.
    static VqCode playBackOrRefuse(const std::wstring& scanPath);

private:
    /// As `playBackOrRefuse`, for a caller that holds the scan.
    static VqCode playBackHeld(const std::wstring& scanPath);

    struct Written {
        std::uint64_t offset;
        std::vector<std::byte> bytesBefore; // for `writeBytes`
        std::vector<bool> flaggedBefore;    // for `writeFlags`
    };

    /// Makes the journal's file, empty but for its header. False when it cannot be made.
    bool begin();
    /// Writes `m_header` with its checksum over the journal's first bytes, without a flush. Allocates nothing.
    bool storeHeader();
    /// Sets the journal's state and flushes it. Allocates nothing.
    bool storeState(std::uint32_t state);
    /// Appends one entry to the journal's file and flushes it, so that what it tells is stored before the write it
    /// tells of.
    bool note(std::span<const std::byte> entry);
    bool restore(const Written& written);
    /// Removes the journal's file; true when it is not there. A file that has taken its name, which this journal does
    /// not hold, stays. Allocates nothing.
    bool removeFile();

    VqMemoryMapFile& m_file;
    bool m_ready = false;
    bool m_ended = false;
    std::filesystem::path m_native; ///< the journal's file, kept so that removing it allocates nothing
    std::filesystem::path m_folder; ///< and its folder
    std::unique_ptr<VqMemoryMapFile> m_journal;
    Foundation::InUseMark m_mark;
    /// The journal's file as the system knows it, once this journal holds it: the only file it removes.
    std::optional<std::pair<dev_t, ino_t>> m_made;
    std::uint64_t m_journalSize = 0;
    FlagJournalHeader m_header{};
    std::uint32_t m_entryCount = 0;
    std::vector<Written> m_written;
    /// Room for the largest run of records written, so that putting them back needs no memory.
    std::vector<VoxelLeafNode> m_scratch;
    std::vector<std::function<void()>> m_steps;
};

} // namespace Calvenor::Vistrane::Engine
