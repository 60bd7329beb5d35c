/*
 * Reaches a regular file through POSIX calls at explicit offsets, asking a hook before opens,
 * reads, changes and writable closes so that each of these can be made to fail. Both public ways
 * to open lead through one private open, which first drops any earlier descriptor. The reads and
 * writes at the file pointer go through the positioned ones and then advance m_position. A
 * negative m_descriptor stands for a closed file, for which the queries answer zero, nothing or
 * false.
 */
#include <vistrane/platform/files/memory_map_file.h>

#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/files/write_hook.h>

#include <cerrno>
#include <cstddef>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Calvenor::Vistrane::Foundation {

namespace {

constexpr mode_t anyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t newFileMode = 0666; // before the umask
constexpr std::uint64_t largestOffset = std::numeric_limits<off_t>::max();

/// Repeats `pread` or `pwrite`, which may be interrupted or do only part of the work.
template <class Byte, class Transfer>
bool transferAll(Transfer transfer, int descriptor, Byte* bytes, std::uint64_t byteCount, std::uint64_t offset) {
    // The offset is compared first, so the subtraction cannot wrap. Adding offset and byteCount
    // instead could overflow: 10 bytes at largestOffset - 5 have room for 5, and are refused
    // before anything is transferred.
    if (descriptor < 0 || offset > largestOffset || byteCount > largestOffset - offset)
        return false;
    for (std::uint64_t done = 0; done < byteCount;) {
        const ssize_t step = transfer(descriptor, bytes + done, byteCount - done, static_cast<off_t>(offset + done));
        // errno has a meaning only after a negative step. A read that gets 0 has met the end of
        // the file: 20 bytes at offset 90 of a 100-byte file give 10 and then 0, so the answer is
        // false although the buffer already holds 10 bytes.
        if (step > 0)
            done += step;
        else if (step == 0 || errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

// m_fileName is declared before m_nativeName and so is filled first. The native name must be made
// from the member, as the parameter has been moved from by then.
VqMemoryMapFile::VqMemoryMapFile(std::wstring fileName)
    : m_fileName(std::move(fileName)), m_nativeName(VqFileSystem::toNative(m_fileName).native()) {}

VqMemoryMapFile::~VqMemoryMapFile() {
    closeFileHandle();
}

bool VqMemoryMapFile::createFileHandleOnlyRead() {
    return open(O_RDONLY);
}

bool VqMemoryMapFile::createFileHandle(bool createIfMissing) {
    return open(O_RDWR | (createIfMissing ? O_CREAT : 0));
}

bool VqMemoryMapFile::open(int flags) {
    closeFileHandle();
    m_position = 0;
    // Set before the hook is asked, so that a step it refuses counts as a failed open.
    m_readFailed = true;
    if (!ReadHook::allowsStep())
        return false;
    // Without O_NONBLOCK a named pipe would hang the call before it could be refused.
    m_descriptor = ::open(m_nativeName.c_str(), flags | O_CLOEXEC | O_NONBLOCK, newFileMode);
    // A folder does not open for writing, and a socket not at all: they are refused for their kind.
    const bool noFileKind = !isOpen() && (errno == EISDIR || errno == ENXIO);
    struct stat status {};
    const bool opened = isOpen() && ::fstat(m_descriptor, &status) == 0;
    // What is no regular file, or lets nobody write, is refused for what it is: that is no failed open.
    const bool usable = opened && S_ISREG(status.st_mode) && (flags == O_RDONLY || (status.st_mode & anyWriteBit));
    if (!usable)
        closeFileHandle();
    m_writable = usable && flags != O_RDONLY;
    // A missing file leaves both flags false and is recorded as a failure. A folder opened for
    // writing sets noFileKind, and a pipe that opened passes the fstat, so neither is recorded
    // although the answer is false.
    m_readFailed = !opened && !noFileKind;
    return usable;
}

bool VqMemoryMapFile::closeFileHandle() {
    if (!isOpen())
        return true;
    // A refusal by the hook changes the answer but does not keep the descriptor open. The exchange
    // leaves -1 behind, so a later call, such as the destructor's, does not close the same number
    // twice.
    const bool allowed = !m_writable || CloseHook::allowsStep();
    return ::close(std::exchange(m_descriptor, -1)) == 0 && allowed;
}

std::optional<VqMemoryMapFile::Identity> VqMemoryMapFile::identity() const {
    struct stat status {};
    if (!isOpen() || ::fstat(m_descriptor, &status) != 0)
        return std::nullopt;
    return Identity{.device = status.st_dev, .inode = status.st_ino};
}

std::uint64_t VqMemoryMapFile::linkCount() const {
    struct stat status {};
    return isOpen() && ::fstat(m_descriptor, &status) == 0 ? status.st_nlink : 0;
}

std::uint64_t VqMemoryMapFile::size() const {
    struct stat status {};
    return isOpen() && ::fstat(m_descriptor, &status) == 0 ? status.st_size : 0;
}

bool VqMemoryMapFile::readAt(std::uint64_t offset, void* buffer, std::uint64_t byteCount) const {
    const bool read = ReadHook::allowsStep() &&
                      transferAll(::pread, m_descriptor, static_cast<std::byte*>(buffer), byteCount, offset);
    // Set but never cleared here, so a later read that succeeds cannot hide an earlier failure.
    if (!read)
        m_readFailed = true;
    return read;
}

bool VqMemoryMapFile::writeAt(std::uint64_t offset, const void* data, std::uint64_t byteCount) {
    return WriteHook::allowsStep() &&
           transferAll(::pwrite, m_descriptor, static_cast<const std::byte*>(data), byteCount, offset);
}

bool VqMemoryMapFile::readFile(void* buffer, std::uint64_t byteCount) {
    // After a failure m_position stays where it was, so a repeated call asks for the same range.
    if (!readAt(m_position, buffer, byteCount))
        return false;
    m_position += byteCount;
    return true;
}

bool VqMemoryMapFile::writeFile(const void* data, std::uint64_t byteCount) {
    if (!writeAt(m_position, data, byteCount))
        return false;
    m_position += byteCount;
    return true;
}

bool VqMemoryMapFile::lockAgainstOthers() {
    if (!isOpen())
        return false;
    int locked = 0;
    while ((locked = ::flock(m_descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return locked == 0 || errno != EWOULDBLOCK;
}

void VqMemoryMapFile::unlock() {
    if (isOpen())
        ::flock(m_descriptor, LOCK_UN);
}

// Inode numbers are unique only within a device, so both are compared. As stat follows symbolic
// links, a link that leads to the open file counts as its name.
bool VqMemoryMapFile::isStillNamed() const {
    struct stat named {};
    struct stat opened {};
    return isOpen() && ::stat(m_nativeName.c_str(), &named) == 0 && ::fstat(m_descriptor, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool VqMemoryMapFile::resize(std::uint64_t byteCount) {
    // An added part reads as zeros. The file pointer is not moved, so after a cut it may lie
    // beyond the new end.
    return WriteHook::allowsStep() && ::ftruncate(m_descriptor, static_cast<off_t>(byteCount)) == 0;
}

bool VqMemoryMapFile::flush() {
    return WriteHook::allowsStep() && ::fsync(m_descriptor) == 0;
}

} // namespace Calvenor::Vistrane::Foundation
