#pragma once

#include <vistrane/platform/namespaces.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Calvenor::Vistrane::Foundation {

/// A file with positioned reads and writes, closed when the object goes.
///
/// Nothing is mapped into memory, so a file that shrinks gives a failed read and not a signal. A transfer is whole
/// or answers false. `readAt` and `size` may be called from several threads at once.
class VqMemoryMapFile {
public:
    /// Names the file without opening it. What an open needs of the name is made here, so opening and closing
    /// allocate nothing: a destructor may open a file again while a `std::bad_alloc` unwinds.
    explicit VqMemoryMapFile(std::wstring fileName);
    ~VqMemoryMapFile();
    VqMemoryMapFile(const VqMemoryMapFile&) = delete;
    VqMemoryMapFile& operator=(const VqMemoryMapFile&) = delete;

    /// Opens a regular file for reading, at position 0.
    bool createFileHandleOnlyRead();
    /// Opens a regular file for reading and writing, at position 0. It must exist unless `createIfMissing` is set,
    /// and is never truncated. A file whose mode lets nobody write is refused, also to a privileged user.
    bool createFileHandle(bool createIfMissing = false);
    /// False when the system reports an error, as it may for data that it could not store after all.
    bool closeFileHandle();

    bool isOpen() const { return m_descriptor >= 0; }
    const std::wstring& getFileName() const { return m_fileName; }
    /// The present size in bytes; 0 when the file is not open.
    std::uint64_t size() const;
    /// Which file of the system is open: its device and inode, the same under every name and link that leads to it.
    /// Nothing when the file is not open.
    struct Identity {
        std::uint64_t device;
        std::uint64_t inode;
        bool operator==(const Identity&) const = default;
    };
    std::optional<Identity> identity() const;
    /// How many names (hard links) of the system lead to the open file; 0 when the file is not open.
    std::uint64_t linkCount() const;

    /// Whether a read, or the open itself, has failed since the file was last opened. A reader that answers false for
    /// data that is short as well as for a failed read leaves it to this to tell the two apart. A file refused for its
    /// kind (a folder, a pipe) or because nobody may write it has not failed to open.
    bool hasFailedRead() const { return m_readFailed; }

    /// These neither use nor move the file pointer.
    bool readAt(std::uint64_t offset, void* buffer, std::uint64_t byteCount) const;
    bool writeAt(std::uint64_t offset, const void* data, std::uint64_t byteCount);
    bool append(const void* data, std::uint64_t byteCount) { return writeAt(size(), data, byteCount); }

    /// These work at the file pointer, and advance it when they succeed.
    void setFilePointer(std::uint64_t offset) { m_position = offset; }
    std::uint64_t getFilePointer() const { return m_position; }
    bool readFile(void* buffer, std::uint64_t byteCount);
    bool writeFile(const void* data, std::uint64_t byteCount);

    /// These read one value at `position` and advance `position`. A failed read gives zero.
    std::int32_t readInt(std::int64_t& position) const { return readValue<std::int32_t>(position); }
    float readFloat(std::int64_t& position) const { return readValue<float>(position); }
    double readDouble(std::int64_t& position) const { return readValue<double>(position); }
    bool readBool(std::int64_t& position) const { return readValue<std::uint8_t>(position) != 0; }

    /// Takes an exclusive advisory lock on the open file, which holds against every other open of it, in this process
    /// or another, that asks for the lock too, until `unlock` or the close. False, taking nothing, when such an open
    /// holds it already, or the file is not open. Where the file system has no such locks, nothing is taken, and it
    /// answers true. A process that ends, however it ends, lets go of it.
    bool lockAgainstOthers();
    void unlock();
    /// Whether the name still leads to the open file, and not to another that has taken its place, or to nothing.
    bool isStillNamed() const;

    /// Cuts or extends the file.
    bool resize(std::uint64_t byteCount);
    /// Returns once everything written is on the storage device.
    bool flush();

private:
    template <class T>
    T readValue(std::int64_t& position) const {
        T value{};
        const bool read = readAt(static_cast<std::uint64_t>(position), &value, sizeof value);
        position += sizeof value;
        return read ? value : T{};
    }

    bool open(int flags);

    std::wstring m_fileName;
    std::string m_nativeName;
    int m_descriptor = -1;
    bool m_writable = false;
    std::uint64_t m_position = 0;
    mutable std::atomic<bool> m_readFailed = false;
};

} // namespace Calvenor::Vistrane::Foundation
