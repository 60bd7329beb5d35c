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
//     header   [magic:8]["scan size":u64]["CRC of the scan's header":u32]["CRC of the 20 bytes before":u32]
//     entry*   [kind:u32]["CRC of the region, delete flags cleared":u32][offset:u64][count:u64][payload]["CRC":u32]
//
// A flags entry tells of `count` records at `offset`, with a payload of one bit a record, the delete flag each had
// before, bit i % 8 of byte i / 8. A bytes entry tells of `count` bytes, with a payload of the bytes before and then
// those after. An entry's last CRC is that of all its bytes before it. Entries are written one by one, each flushed
// before the write it tells of: only the last can be torn, and its write was never made.

constexpr std::array<char, 8> journalMagic{'C', 'V', 'F', 'L', 'A', 'G', 'J', '1'};

struct JournalHeader {
    std::array<char, 8> magic;
    std::uint64_t scanSize;
    std::uint32_t scanHeaderCrc;
    std::uint32_t crc;
};
static_assert(sizeof(JournalHeader) == 24 && std::is_trivially_copyable_v<JournalHeader>);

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

std::uint64_t payloadSize(const EntryHead& head) {
    return head.kind == EntryKind::Flags ? (head.count + bitsPerByte - 1) / bitsPerByte : 2 * head.count;
}

std::vector<std::byte> encodeEntry(const EntryHead& head, std::span<const std::byte> payload) {
    std::vector<std::byte> entry(sizeof head + payload.size() + crcSize);
    std::memcpy(entry.data(), &head, sizeof head);
    std::ranges::copy(payload, entry.begin() + sizeof head);
    const std::uint32_t crc = crcOf(entry.data(), sizeof head + payload.size());
    std::memcpy(entry.data() + sizeof head + payload.size(), &crc, crcSize);
    return entry;
}

/// What identifies the contents of a scan file that a flag pass never changes.
std::optional<JournalHeader> identityOf(const VqMemoryMapFile& scan) {
    const auto header = std::make_unique<OctreeFileHeader>();
    if (!ScanFile::readHeader(scan, *header))
        return std::nullopt;
    JournalHeader identity{
        .magic = journalMagic, .scanSize = scan.size(), .scanHeaderCrc = crcOf(header.get(), sizeof *header), .crc = 0};
    identity.crc = crcOf(&identity, offsetof(JournalHeader, crc));
    return identity;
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
    flushFolder(folder); // Should this fail, the journal that comes back after a power cut describes the file too.
    return true;
}

/// An entry read back, its payload within the journal's bytes.
struct Entry {
    EntryHead head;
    std::span<const std::byte> payload;

    bool wasFlagged(std::uint64_t index) const {
        return (std::to_integer<unsigned>(payload[index / bitsPerByte]) >> (index % bitsPerByte) & 1u) != 0;
    }
    std::uint64_t regionSize() const {
        return head.kind == EntryKind::Flags ? head.count * sizeof(VoxelLeafNode) : head.count;
    }
};

/// The entries up to the first that is torn or that no writer makes.
std::vector<Entry> entriesOf(std::span<const std::byte> bytes) {
    std::vector<Entry> entries;
    while (bytes.size() >= sizeof(EntryHead) + crcSize) {
        Entry entry{};
        std::memcpy(&entry.head, bytes.data(), sizeof entry.head);
        const bool isKnown = entry.head.kind == EntryKind::Flags || entry.head.kind == EntryKind::Bytes;
        const std::uint64_t room = bytes.size() - sizeof entry.head - crcSize;
        if (!isKnown || entry.head.count > room * bitsPerByte || payloadSize(entry.head) > room)
            break;
        const std::size_t covered = sizeof entry.head + payloadSize(entry.head);
        std::uint32_t crc = 0;
        std::memcpy(&crc, bytes.data() + covered, crcSize);
        if (crc != crcOf(bytes.data(), covered))
            break;
        entry.payload = bytes.subspan(sizeof entry.head, payloadSize(entry.head));
        entries.push_back(entry);
        bytes = bytes.subspan(covered + crcSize);
    }
    return entries;
}

/// What the scan holds where an entry wrote.
struct Region {
    std::vector<std::byte> bytes;
    bool isAsBefore = true;
};

VoxelLeafNode recordAt(const Region& region, std::uint64_t index) {
    VoxelLeafNode record;
    std::memcpy(&record, region.bytes.data() + index * sizeof record, sizeof record);
    return record;
}

/// Whether the scan holds, where the entry wrote, what was there before or after the write, or a mixture of the two
/// that a torn write leaves. Empty when that cannot be read.
std::optional<bool> describes(const VqMemoryMapFile& scan, const Entry& entry, Region& region) {
    if (entry.head.offset > scan.size() || entry.regionSize() > scan.size() - entry.head.offset)
        return false;
    region.bytes.resize(entry.regionSize());
    if (!scan.readAt(entry.head.offset, region.bytes.data(), region.bytes.size()))
        return std::nullopt;
    if (entry.head.kind == EntryKind::Bytes) {
        const auto before = entry.payload.first(entry.head.count);
        const auto after = entry.payload.subspan(entry.head.count);
        for (std::size_t index = 0; index < region.bytes.size(); ++index) {
            if (region.bytes[index] != before[index] && region.bytes[index] != after[index])
                return false;
            region.isAsBefore &= region.bytes[index] == before[index];
        }
        return true;
    }
    Foundation::VqChecksum checksum;
    for (std::uint64_t index = 0; index < entry.head.count; ++index) {
        VoxelLeafNode record = recordAt(region, index);
        region.isAsBefore &= record.getDeleteFlag() == entry.wasFlagged(index);
        record.setDeleteFlag(false);
        checksum.writeBytes(&record, sizeof record);
    }
    return checksum.value() == entry.head.regionCrc;
}

/// Gives the region what it held before the entry's write.
void putBefore(const Entry& entry, Region& region) {
    if (entry.head.kind == EntryKind::Bytes) {
        std::ranges::copy(entry.payload.first(entry.head.count), region.bytes.begin());
        return;
    }
    for (std::uint64_t index = 0; index < entry.head.count; ++index) {
        VoxelLeafNode record = recordAt(region, index);
        record.setDeleteFlag(entry.wasFlagged(index));
        std::memcpy(region.bytes.data() + index * sizeof record, &record, sizeof record);
    }
}

enum class Verdict { Fits, Foreign, Unreadable };

/// Reads the journal and the scan, and fills `regions` with the scan's bytes where each entry wrote.
Verdict judge(const std::wstring& journalPath, const std::wstring& scanPath, std::vector<std::byte>& journalBytes,
              std::vector<Entry>& entries, std::vector<Region>& regions) {
    VqMemoryMapFile journal(journalPath);
    if (!journal.createFileHandleOnlyRead())
        return Verdict::Unreadable;
    journalBytes.resize(journal.size());
    if (!journal.readAt(0, journalBytes.data(), journalBytes.size()))
        return Verdict::Unreadable;
    JournalHeader header{};
    if (journalBytes.size() < sizeof header)
        return Verdict::Foreign; // torn before any write into the scan
    std::memcpy(&header, journalBytes.data(), sizeof header);
    if (header.magic != journalMagic || header.crc != crcOf(&header, offsetof(JournalHeader, crc)))
        return Verdict::Foreign;

    VqMemoryMapFile scan(scanPath);
    if (!scan.createFileHandleOnlyRead())
        return Verdict::Unreadable;
    const auto identity = identityOf(scan);
    if (!identity)
        return scan.size() < sizeof(OctreeFileHeader) ? Verdict::Foreign : Verdict::Unreadable;
    if (std::memcmp(&*identity, &header, sizeof header) != 0)
        return Verdict::Foreign;

    entries = entriesOf(std::span(journalBytes).subspan(sizeof header));
    regions.resize(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const auto fits = describes(scan, entries[index], regions[index]);
        if (!fits)
            return Verdict::Unreadable;
        if (!*fits)
            return Verdict::Foreign;
    }
    return Verdict::Fits;
}

} // namespace

FlagJournal::FlagJournal(VqMemoryMapFile& file) : m_file(file), m_ready(holdScan(file)) {}

FlagJournal::~FlagJournal() {
    if (!m_ended)
        putBack();
}

std::wstring FlagJournal::pathFor(const std::wstring& scanPath) {
    return scanPath + L".flags-journal";
}

bool FlagJournal::begin() {
    const std::wstring path = pathFor(m_file.getFileName());
    m_native = VqFileSystem::toNative(path);
    m_folder = folderOf(m_native);
    const auto identity = identityOf(m_file);
    m_journal = std::make_unique<VqMemoryMapFile>(path);
    if (!identity || !m_journal->createFileHandle(true))
        return false;
    // Marked first, so that an open in another process leaves it alone from now on.
    const int marked = ::open(m_native.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat made {};
    const bool isKnown = marked >= 0 && ::fstat(marked, &made) == 0;
    m_mark = Foundation::InUseMark(marked, m_native);
    if (!isKnown || m_mark.lostToRemoval())
        return false;
    m_made.emplace(made.st_dev, made.st_ino);
    if (!m_journal->resize(0) || !m_journal->writeAt(0, &*identity, sizeof *identity))
        return false;
    m_journalSize = sizeof *identity;
    return m_journal->flush() && flushFolder(m_folder);
}

bool FlagJournal::note(std::span<const std::byte> entry) {
    if (!m_ready || m_ended || (!m_journal && !begin()))
        return false;
    if (!m_journal->writeAt(m_journalSize, entry.data(), entry.size()) || !m_journal->flush())
        return false;
    m_journalSize += entry.size();
    return true;
}

bool FlagJournal::writeFlags(std::uint64_t offset, std::span<const VoxelLeafNode> records,
                             const std::vector<bool>& flaggedBefore) {
    std::vector<std::byte> bits((records.size() + bitsPerByte - 1) / bitsPerByte);
    for (std::size_t index = 0; index < records.size(); ++index)
        if (flaggedBefore[index])
            bits[index / bitsPerByte] |= std::byte{1} << (index % bitsPerByte);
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
    if (m_journal && (!m_file.flush() || !removeFile())) {
        putBack();
        return false;
    }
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
    bool restored = true;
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
    return file.lockAgainstOthers() && file.isStillNamed() && playBackHeld(file.getFileName());
}

bool FlagJournal::openScanForWriting(VqMemoryMapFile& file) {
    if (file.createFileHandle() && holdScan(file))
        return true;
    file.closeFileHandle();
    return false;
}

bool FlagJournal::playBackOrThrow(const std::wstring& scanPath) {
    struct stat journal {};
    if (::lstat(VqFileSystem::toNative(pathFor(scanPath)).c_str(), &journal) != 0 && errno == ENOENT)
        return true;
    // A journal beside a scan that another holds is that pass's, which is still running.
    VqMemoryMapFile scan(scanPath);
    return scan.createFileHandleOnlyRead() && scan.lockAgainstOthers() && playBackHeld(scanPath);
}

bool FlagJournal::playBackHeld(const std::wstring& scanPath) {
    const std::wstring journalPath = pathFor(scanPath);
    const fs::path native = VqFileSystem::toNative(journalPath);
    const fs::path folder = folderOf(native);
    // Held until the journal is gone, so that a pass that is still running keeps its journal, and no pass begins
    // meanwhile.
    const Descriptor lock(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (lock.get() < 0)
        return errno == ENOENT;
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return false;

    std::vector<std::byte> journalBytes;
    std::vector<Entry> entries;
    std::vector<Region> regions;
    const Verdict verdict = judge(journalPath, scanPath, journalBytes, entries, regions);
    if (verdict == Verdict::Unreadable)
        return false;
    if (verdict == Verdict::Foreign) {
        unlinkJournal(native, folder);
        return true;
    }

    if (std::ranges::any_of(regions, [](const Region& region) { return !region.isAsBefore; })) {
        VqMemoryMapFile scan(scanPath);
        if (!scan.createFileHandle())
            return false;
        for (std::size_t index = entries.size(); index-- > 0;) {
            putBefore(entries[index], regions[index]);
            if (!scan.writeAt(entries[index].head.offset, regions[index].bytes.data(), regions[index].bytes.size()))
                return false;
        }
        if (!scan.flush())
            return false;
    }
    unlinkJournal(native,
                  folder); // Should it stay, it tells of what the scan now holds, and playing it back changes nothing.
    return true;
}

bool FlagJournal::playBack(const std::wstring& scanPath) try {
    return playBackOrThrow(scanPath);
} catch (const std::bad_alloc&) {
    return false;
}

} // namespace Calvenor::Vistrane::Engine
