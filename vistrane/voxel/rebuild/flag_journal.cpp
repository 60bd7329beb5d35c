#include <vistrane/voxel/rebuild/flag_journal.h>

#include <vistrane/platform/files/descriptor.h>
#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/files/write_hook.h>
#include <vistrane/voxel/bytes/checksum.h>
#include <vistrane/voxel/file/octree_file_header.h>
#include <vistrane/voxel/file/scan_file.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <ranges>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Calvenor::Vistrane::Engine {

namespace {

namespace fs = std::filesystem;

// The journal's file:
//
//     header   [magic:8][device:u64][inode:u64]["scan size":u64]["CRC of the scan's header":u32]["sealed entries":u32]
//              [state:u32]["CRC of the 44 bytes before":u32]
//     entry*   [kind:u32]["CRC of the region, delete flags cleared":u32][offset:u64][count:u64][payload]["CRC":u32]
//
// A flags entry tells of `count` records at `offset`, with a payload of one bit a record for the delete flag each had
// before, bit i % 8 of byte i / 8, and then as many for the flag that the write gives it. A bytes entry tells of
// `count` bytes, with a payload of the bytes before and then those after. An entry's last CRC is that of all its bytes
// before it. Entries are written one by one, each flushed before the write it tells of, with a header that seals those
// before it: only the last can be torn, and its write was never made. The header is rewritten in place, and is smaller
// than a sector, which storage writes whole.

constexpr std::array<char, 8> journalMagic{'C', 'V', 'F', 'L', 'A', 'G', 'J', '2'};
static_assert(sizeof(FlagJournalHeader) == 48 && std::is_trivially_copyable_v<FlagJournalHeader>);

enum JournalState : std::uint32_t { Open = 0, Done = 1 };

enum class EntryKind : std::uint32_t { Flags = 1, Bytes = 2 };

struct EntryHead {
    EntryKind kind;
    std::uint32_t regionCrc;
    std::uint64_t offset;
    std::uint64_t count;
};
static_assert(sizeof(EntryHead) == 24 && std::is_trivially_copyable_v<EntryHead>);

constexpr std::size_t crcSize = sizeof(std::uint32_t);
constexpr std::uint64_t bitsPerByte = 8;
/// Storage writes a sector whole or not at all, and a kill cuts a write only between pages, which are whole sectors: a
/// sector of the scan that a write covers holds what was there before it, or what it stored, never some of each.
constexpr std::uint64_t sectorSize = 512;

std::uint32_t crcOf(const void* bytes, std::size_t count) {
    Foundation::VqChecksum checksum;
    checksum.writeBytes(bytes, count);
    return checksum.value();
}

std::uint32_t crcWithoutFlags(std::span<const VoxelLeafNode> records) {
    Foundation::VqChecksum checksum;
    for (VoxelLeafNode record : records) {
        record.setDeleteFlag(false);
        checksum.writeBytes(&record, sizeof record);
    }
    return checksum.value();
}

std::uint32_t headerCrc(const FlagJournalHeader& header) {
    return crcOf(&header, offsetof(FlagJournalHeader, crc));
}

/// Which byte of a stored record holds its delete flag.
std::size_t deleteFlagByte() {
    static const std::size_t byte = [] {
        VoxelLeafNode clear{};
        VoxelLeafNode flagged{};
        flagged.setDeleteFlag(true);
        const auto* a = reinterpret_cast<const unsigned char*>(&clear);
        const auto* b = reinterpret_cast<const unsigned char*>(&flagged);
        return static_cast<std::size_t>(std::mismatch(a, a + sizeof clear, b).first - a);
    }();
    return byte;
}

std::uint64_t bitsSize(std::uint64_t count) {
    return (count + bitsPerByte - 1) / bitsPerByte;
}

std::uint64_t payloadSize(const EntryHead& head) {
    return head.kind == EntryKind::Flags ? 2 * bitsSize(head.count) : 2 * head.count;
}

std::vector<std::byte> encodeEntry(const EntryHead& head, std::span<const std::byte> payload) {
    std::vector<std::byte> entry(sizeof head + payload.size() + crcSize);
    std::memcpy(entry.data(), &head, sizeof head);
    std::ranges::copy(payload, entry.begin() + sizeof head);
    const std::uint32_t crc = crcOf(entry.data(), sizeof head + payload.size());
    std::memcpy(entry.data() + sizeof head + payload.size(), &crc, crcSize);
    return entry;
}

/// Which file the scan is, and what of it a flag pass never changes, in an open journal's header without entries.
std::optional<FlagJournalHeader> headerFor(const VqMemoryMapFile& scan) {
    const auto header = std::make_unique<OctreeFileHeader>();
    const auto identity = scan.identity();
    if (!identity || !ScanFile::readHeader(scan, *header))
        return std::nullopt;
    FlagJournalHeader journal{.magic = journalMagic,
                              .device = identity->device,
                              .inode = identity->inode,
                              .scanSize = scan.size(),
                              .scanHeaderCrc = crcOf(header.get(), sizeof *header),
                              .sealedEntries = 0,
                              .state = Open,
                              .crc = 0};
    journal.crc = headerCrc(journal);
    return journal;
}

bool describeSameFile(const FlagJournalHeader& stored, const FlagJournalHeader& now) {
    return stored.device == now.device && stored.inode == now.inode && stored.scanSize == now.scanSize &&
           stored.scanHeaderCrc == now.scanHeaderCrc;
}

fs::path folderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

/// Makes a name that was made or removed in the folder outlast a power cut.
bool flushFolder(const fs::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool flushed = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return flushed;
}

/// Allocates nothing.
bool unlinkJournal(const fs::path& path, const fs::path& folder) {
    if (!Foundation::WriteHook::allowsStep())
        return false;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    // Should this fail, the journal that comes back after a power cut is done, or tells of the scan as it now is:
    // playing it back changes nothing.
    flushFolder(folder);
    return true;
}

/// An entry read back, its payload within the journal's bytes.
struct Entry {
    EntryHead head;
    std::span<const std::byte> payload;

    /// A record's delete flag before the write, or after it.
    bool wasFlagged(std::uint64_t index, bool after) const {
        const std::uint64_t byte = (after ? bitsSize(head.count) : 0) + index / bitsPerByte;
        return (std::to_integer<unsigned>(payload[byte]) >> (index % bitsPerByte) & 1u) != 0;
    }
    std::uint64_t regionSize() const {
        return head.kind == EntryKind::Flags ? head.count * sizeof(VoxelLeafNode) : head.count;
    }
};

enum class Reading { Whole, Torn, Damaged };

/// Reads the entry that `bytes` begin with. Torn when it is what an append that was stopped leaves: fewer bytes than
/// it tells of, its bytes up to the end of the file with a checksum that does not hold, or zeros to the end.
Reading readEntry(std::span<const std::byte> bytes, Entry& entry, std::size_t& size) {
    if (bytes.size() < sizeof entry.head + crcSize)
        return Reading::Torn;
    std::memcpy(&entry.head, bytes.data(), sizeof entry.head);
    if (entry.head.kind != EntryKind::Flags && entry.head.kind != EntryKind::Bytes)
        return std::ranges::all_of(bytes, [](std::byte byte) { return byte == std::byte{0}; }) ? Reading::Torn
                                                                                               : Reading::Damaged;
    const std::uint64_t room = bytes.size() - sizeof entry.head - crcSize;
    const bool isFlags = entry.head.kind == EntryKind::Flags;
    if ((isFlags ? entry.head.count / bitsPerByte : entry.head.count) > room || payloadSize(entry.head) > room)
        return Reading::Torn;
    const std::size_t covered = sizeof entry.head + payloadSize(entry.head);
    std::uint32_t crc = 0;
    std::memcpy(&crc, bytes.data() + covered, crcSize);
    if (crc != crcOf(bytes.data(), covered))
        return covered + crcSize == bytes.size() ? Reading::Torn : Reading::Damaged;
    entry.payload = bytes.subspan(sizeof entry.head, payloadSize(entry.head));
    size = covered + crcSize;
    return Reading::Whole;
}

/// The entries, up to one that a kill or a power cut tore. False when one of them is damaged, or a sealed one missing.
bool readEntries(std::span<const std::byte> bytes, std::uint32_t sealed, std::vector<Entry>& entries) {
    while (!bytes.empty()) {
        Entry entry{};
        std::size_t size = 0;
        const Reading reading = readEntry(bytes, entry, size);
        if (reading == Reading::Damaged)
            return false;
        if (reading == Reading::Torn)
            break;
        entries.push_back(entry);
        bytes = bytes.subspan(size);
    }
    return entries.size() >= sealed;
}

/// What the scan holds where an entry wrote, and how that stands to the write.
struct Region {
    std::vector<std::byte> bytes;
    bool hasBefore = false; ///< a part holds what was there before the write, and not what the write stored
    bool hasAfter = false;  ///< a part holds what the write stored, and not what was there before
};

/// Follows, unit by unit in the order of their offsets, whether each sector of a region is as before a write or as
/// after it.
class SectorTally {
public:
    /// False when the unit at `offset` is neither, or its sector now holds some of each.
    bool add(std::uint64_t offset, bool isAsBefore, bool isAsAfter) {
        if (!isAsBefore && !isAsAfter)
            return false;
        if (const std::uint64_t sector = offset / sectorSize; sector != m_sector) {
            m_sector = sector;
            m_sectorBefore = m_sectorAfter = false;
        }
        m_sectorBefore |= !isAsAfter;
        m_sectorAfter |= !isAsBefore;
        m_region.hasBefore |= !isAsAfter;
        m_region.hasAfter |= !isAsBefore;
        return !(m_sectorBefore && m_sectorAfter);
    }
    explicit SectorTally(Region& region) : m_region(region) {}

private:
    Region& m_region;
    std::uint64_t m_sector = std::numeric_limits<std::uint64_t>::max();
    bool m_sectorBefore = false;
    bool m_sectorAfter = false;
};

VoxelLeafNode recordAt(const Region& region, std::uint64_t index) {
    VoxelLeafNode record;
    std::memcpy(&record, region.bytes.data() + index * sizeof record, sizeof record);
    return record;
}

enum class Fit { Fits, Foreign, Unreadable };

/// Whether the scan holds, in each sector where the entry wrote, what was there before the write or what the write
/// stored, as a torn write leaves it, all bytes and flags compared.
Fit describes(const VqMemoryMapFile& scan, const Entry& entry, Region& region) {
    if (entry.head.offset > scan.size() || entry.regionSize() > scan.size() - entry.head.offset)
        return Fit::Foreign;
    region.bytes.resize(entry.regionSize());
    if (!scan.readAt(entry.head.offset, region.bytes.data(), region.bytes.size()))
        return Fit::Unreadable;
    SectorTally tally(region);
    if (entry.head.kind == EntryKind::Bytes) {
        const auto before = entry.payload.first(entry.head.count);
        const auto after = entry.payload.subspan(entry.head.count);
        for (std::size_t index = 0; index < region.bytes.size(); ++index)
            if (!tally.add(entry.head.offset + index, region.bytes[index] == before[index],
                           region.bytes[index] == after[index]))
                return Fit::Foreign;
        return Fit::Fits;
    }
    Foundation::VqChecksum checksum;
    for (std::uint64_t index = 0; index < entry.head.count; ++index) {
        VoxelLeafNode record = recordAt(region, index);
        const bool flagged = record.getDeleteFlag();
        if (!tally.add(entry.head.offset + index * sizeof record + deleteFlagByte(),
                       flagged == entry.wasFlagged(index, false), flagged == entry.wasFlagged(index, true)))
            return Fit::Foreign;
        record.setDeleteFlag(false);
        checksum.writeBytes(&record, sizeof record);
    }
    return checksum.value() == entry.head.regionCrc ? Fit::Fits : Fit::Foreign;
}

/// Gives the region what it held before the entry's write.
void putBefore(const Entry& entry, Region& region) {
    if (entry.head.kind == EntryKind::Bytes) {
        std::ranges::copy(entry.payload.first(entry.head.count), region.bytes.begin());
        return;
    }
    for (std::uint64_t index = 0; index < entry.head.count; ++index) {
        VoxelLeafNode record = recordAt(region, index);
        record.setDeleteFlag(entry.wasFlagged(index, false));
        std::memcpy(region.bytes.data() + index * sizeof record, &record, sizeof record);
    }
}

/// What to do with a journal: put the scan back; remove the journal, which asks for no change; or keep it and refuse,
/// as it is damaged, tells of another file or state, or cannot be read.
enum class Verdict { PutBack, Remove, Foreign, Damaged, Unreadable };

/// Reads the journal and the scan, and fills `regions` with the scan's bytes where each entry wrote.
Verdict judge(const std::wstring& journalPath, const std::wstring& scanPath, std::vector<std::byte>& journalBytes,
              std::vector<Entry>& entries, std::vector<Region>& regions, FlagJournalHeader& header) {
    VqMemoryMapFile journal(journalPath);
    if (!journal.createFileHandleOnlyRead())
        return Verdict::Unreadable;
    journalBytes.resize(journal.size());
    if (!journal.readAt(0, journalBytes.data(), journalBytes.size()))
        return Verdict::Unreadable;
    // Made, but not yet stored whole: that is flushed before any write into the scan.
    if (std::ranges::all_of(journalBytes, [](std::byte byte) { return byte == std::byte{0}; }))
        return Verdict::Remove;
    if (journalBytes.size() < sizeof header)
        return Verdict::Damaged;
    std::memcpy(&header, journalBytes.data(), sizeof header);
    if (header.magic != journalMagic || header.crc != headerCrc(header) ||
        (header.state != Open && header.state != Done))
        return Verdict::Damaged;
    // A pass that is done asks for no change, unless it was put back in part after its mark failed to be stored.
    const bool isDone = header.state == Done;

    VqMemoryMapFile scan(scanPath);
    if (!scan.createFileHandleOnlyRead())
        return Verdict::Unreadable;
    const auto now = headerFor(scan);
    if (!now && (!scan.identity() || scan.size() >= sizeof(OctreeFileHeader)))
        return Verdict::Unreadable;
    if (!now || !describeSameFile(header, *now))
        return isDone ? Verdict::Remove : Verdict::Foreign;
    if (!readEntries(std::span(journalBytes).subspan(sizeof header), header.sealedEntries, entries))
        return isDone ? Verdict::Remove : Verdict::Damaged;

    regions.resize(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Fit fit = describes(scan, entries[index], regions[index]);
        if (fit == Fit::Unreadable)
            return Verdict::Unreadable;
        if (fit == Fit::Foreign)
            return isDone ? Verdict::Remove : Verdict::Foreign;
    }
    const bool isAllBefore = std::ranges::none_of(regions, &Region::hasAfter);
    const bool isAllAfter = std::ranges::none_of(regions, &Region::hasBefore);
    return isAllBefore || (isDone && isAllAfter) ? Verdict::Remove : Verdict::PutBack;
}

} // namespace

FlagJournal::FlagJournal(VqMemoryMapFile& file) : m_file(file), m_ready(holdScan(file)) {}

FlagJournal::~FlagJournal() {
    if (!m_ended)
        putBack();
}

std::wstring FlagJournal::pathFor(const std::wstring& scanPath) {
    std::error_code error;
    const fs::path given = VqFileSystem::toNative(scanPath);
    const fs::path absolute = fs::absolute(given, error);
    const fs::path file = fs::weakly_canonical(error ? given : absolute, error);
    return VqFileSystem::fromNative(error ? given : file) + L".flags-journal";
}

bool FlagJournal::begin() {
    const std::wstring path = pathFor(m_file.getFileName());
    m_native = VqFileSystem::toNative(path);
    m_folder = folderOf(m_native);
    // The journal lies beside one name of the file: through another hard link, a pass that did not end would be found
    // by neither name.
    if (m_file.linkCount() != 1)
        return false;
    const auto header = headerFor(m_file);
    m_journal = std::make_unique<VqMemoryMapFile>(path);
    if (!header || !m_journal->createFileHandle(true))
        return false;
    m_header = *header;
    // Marked first, so that an open in another process leaves it alone from now on.
    const int marked = ::open(m_native.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat made {};
    const bool isKnown = marked >= 0 && ::fstat(marked, &made) == 0;
    m_mark = Foundation::InUseMark(marked, m_native);
    if (!isKnown || m_mark.lostToRemoval())
        return false;
    m_made.emplace(made.st_dev, made.st_ino);
    if (!m_journal->resize(0) || !storeHeader())
        return false;
    m_journalSize = sizeof m_header;
    return m_journal->flush() && flushFolder(m_folder);
}

bool FlagJournal::storeHeader() {
    m_header.crc = headerCrc(m_header);
    return m_journal->writeAt(0, &m_header, sizeof m_header);
}

bool FlagJournal::storeState(std::uint32_t state) {
    m_header.state = state;
    return storeHeader() && m_journal->flush();
}

bool FlagJournal::note(std::span<const std::byte> entry) {
    if (!m_ready || m_ended || (!m_journal && !begin()) || m_entryCount == std::numeric_limits<std::uint32_t>::max())
        return false;
    if (!m_journal->writeAt(m_journalSize, entry.data(), entry.size()))
        return false;
    // Those before this one were flushed with their own: from now on, one of them missing is damage, not a tear.
    m_header.sealedEntries = m_entryCount;
    if ((m_entryCount > 0 && !storeHeader()) || !m_journal->flush())
        return false;
    m_journalSize += entry.size();
    ++m_entryCount;
    return true;
}

bool FlagJournal::writeFlags(std::uint64_t offset, std::span<const VoxelLeafNode> records,
                             const std::vector<bool>& flaggedBefore) {
    const std::size_t bitBytes = bitsSize(records.size());
    std::vector<std::byte> bits(2 * bitBytes);
    for (std::size_t index = 0; index < records.size(); ++index) {
        const std::byte bit = std::byte{1} << (index % bitsPerByte);
        if (flaggedBefore[index])
            bits[index / bitsPerByte] |= bit;
        if (records[index].getDeleteFlag())
            bits[bitBytes + index / bitsPerByte] |= bit;
    }
    const EntryHead head{
        .kind = EntryKind::Flags, .regionCrc = crcWithoutFlags(records), .offset = offset, .count = records.size()};
    m_scratch.resize(std::max(m_scratch.size(), records.size()));
    Written written{.offset = offset, .bytesBefore = {}, .flaggedBefore = flaggedBefore};
    if (!note(encodeEntry(head, bits)))
        return false;
    // Kept before the write, which may store a part when it fails; should keeping it fail, nothing was written.
    m_written.push_back(std::move(written));
    return m_file.writeAt(offset, records.data(), records.size_bytes());
}

bool FlagJournal::writeBytes(std::uint64_t offset, const void* bytes, std::size_t count) {
    std::vector<std::byte> payload(2 * count);
    if (!m_ready || !m_file.readAt(offset, payload.data(), count))
        return false;
    std::memcpy(payload.data() + count, bytes, count);
    const EntryHead head{.kind = EntryKind::Bytes, .regionCrc = 0, .offset = offset, .count = count};
    Written written{.offset = offset, .bytesBefore = {payload.begin(), payload.begin() + count}, .flaggedBefore = {}};
    if (!note(encodeEntry(head, payload)))
        return false;
    m_written.push_back(std::move(written));
    return m_file.writeAt(offset, bytes, count);
}

bool FlagJournal::commit() {
    if (m_ended)
        return false;
    // Done once the mark is stored: a journal that stays, as its removal failed or was lost to a power cut, changes
    // nothing.
    if (m_journal && (!m_file.flush() || !storeState(Done))) {
        putBack();
        return false;
    }
    if (m_journal)
        removeFile();
    m_ended = true;
    m_mark.release();
    m_file.unlock();
    for (const auto& step : m_steps)
        step();
    m_steps.clear();
    m_written.clear();
    return true;
}

bool FlagJournal::putBack() {
    const bool wasEnded = std::exchange(m_ended, true);
    m_steps.clear();
    if (wasEnded)
        return false;
    // A mark of done that may have been stored is taken back first, or the journal would not put back the rest.
    bool restored = !m_journal || m_header.state == Open || storeState(Open);
    for (const Written& written : std::views::reverse(m_written))
        restored = restore(written) && restored;
    m_written.clear();
    // The journal's file stays for the next open when the scan is not as it was.
    restored = restored && (!m_journal || (m_file.flush() && removeFile()));
    m_mark.release();
    m_file.unlock();
    return restored;
}

bool FlagJournal::restore(const Written& written) {
    if (written.flaggedBefore.empty())
        return m_file.writeAt(written.offset, written.bytesBefore.data(), written.bytesBefore.size());
    const std::span records = std::span(m_scratch).first(written.flaggedBefore.size());
    if (!m_file.readAt(written.offset, records.data(), records.size_bytes()))
        return false;
    for (std::size_t index = 0; index < records.size(); ++index)
        records[index].setDeleteFlag(written.flaggedBefore[index]);
    return m_file.writeAt(written.offset, records.data(), records.size_bytes());
}

bool FlagJournal::removeFile() {
    struct stat named {};
    if (!m_made || ::lstat(m_native.c_str(), &named) != 0)
        return !m_made || errno == ENOENT;
    return std::pair(named.st_dev, named.st_ino) != *m_made || unlinkJournal(m_native, m_folder);
}

bool FlagJournal::holdScan(VqMemoryMapFile& file) {
    // Checked once held: a scan replaced before that, by a rebuild, must not take writes meant for the new one.
    return file.lockAgainstOthers() && file.isStillNamed() && playBackHeld(file.getFileName()) == VqCode::Success;
}

bool FlagJournal::openScanForWriting(VqMemoryMapFile& file) {
    if (file.createFileHandle() && holdScan(file))
        return true;
    file.closeFileHandle();
    return false;
}

VqCode FlagJournal::playBackOrRefuse(const std::wstring& scanPath) {
    struct stat journal {};
    if (::lstat(VqFileSystem::toNative(pathFor(scanPath)).c_str(), &journal) != 0 && errno == ENOENT)
        return VqCode::Success;
    // A journal beside a scan that another holds is that pass's, which is still running.
    VqMemoryMapFile scan(scanPath);
    if (!scan.createFileHandleOnlyRead() || !scan.lockAgainstOthers())
        return VqCode::FileNotAccessible;
    return playBackHeld(scanPath);
}

VqCode FlagJournal::playBackHeld(const std::wstring& scanPath) {
    const std::wstring journalPath = pathFor(scanPath);
    const fs::path native = VqFileSystem::toNative(journalPath);
    const fs::path folder = folderOf(native);
    // Held until the journal is gone, so that a pass that is still running keeps its journal, and no pass begins
    // meanwhile.
    const Descriptor lock(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (lock.get() < 0)
        return errno == ENOENT ? VqCode::Success : VqCode::FileNotAccessible;
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return VqCode::FileNotAccessible;

    std::vector<std::byte> journalBytes;
    std::vector<Entry> entries;
    std::vector<Region> regions;
    FlagJournalHeader header{};
    switch (judge(journalPath, scanPath, journalBytes, entries, regions, header)) {
    case Verdict::Unreadable:
        return VqCode::FileNotAccessible;
    case Verdict::Foreign:
    case Verdict::Damaged:
        return VqCode::FileContentUnusable;
    case Verdict::Remove:
        unlinkJournal(native, folder);
        return VqCode::Success;
    case Verdict::PutBack:
        break;
    }

    VqMemoryMapFile scan(scanPath);
    if (!scan.createFileHandle() ||
        scan.identity() != VqMemoryMapFile::Identity{.device = header.device, .inode = header.inode})
        return VqCode::FileNotAccessible;
    for (std::size_t index = entries.size(); index-- > 0;) {
        if (!regions[index].hasAfter)
            continue;
        putBefore(entries[index], regions[index]);
        if (!scan.writeAt(entries[index].head.offset, regions[index].bytes.data(), regions[index].bytes.size()))
            return VqCode::FileNotAccessible;
    }
    if (!scan.flush())
        return VqCode::FileNotAccessible;
    // Should it stay, it tells of what the scan now holds, and playing it back changes nothing.
    unlinkJournal(native, folder);
    return VqCode::Success;
}

bool FlagJournal::playBackOrThrow(const std::wstring& scanPath) {
    return playBackOrRefuse(scanPath) == VqCode::Success;
}

bool FlagJournal::playBack(const std::wstring& scanPath) try {
    return playBackOrThrow(scanPath);
} catch (const std::bad_alloc&) {
    return false;
}

} // namespace Calvenor::Vistrane::Engine
