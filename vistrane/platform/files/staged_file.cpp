#include <vistrane/platform/files/staged_file.h>

#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/files/write_hook.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Calvenor::Vistrane::Foundation {

namespace {

namespace fs = std::filesystem;

/// A new file's mode before the umask.
constexpr mode_t newFileMode = 0666;
/// A replacement's mode until it has the target's, so that no one else can open it before the target lets them.
constexpr mode_t ownerOnlyMode = 0600;

/// The file that `path` stands for, also when the last link leads to one that does not exist yet.
fs::path followLinks(fs::path path) {
    constexpr int mostLinks = 40;
    std::error_code error;
    for (int links = 0; links < mostLinks && fs::is_symlink(path, error); ++links)
        path = path.parent_path() / fs::read_symlink(path, error);
    return path;
}

/// Staged files are named `stagedStart` followed by this many hexadecimal digits.
constexpr std::size_t stagedTailLength = 16;

/// Short, so that a long target name still fits, and the same in every process for one target.
std::string stagedStart(const fs::path& target) {
    return ".staged-" + nameKey(target.filename().native()) + "-";
}

/// In the same folder, so that a rename cannot cross file systems.
fs::path unusedNameBeside(const fs::path& target) {
    // Two 32-bit draws, each written as all eight of its hexadecimal digits, fill the tail: a shorter one would not
    // follow the pattern that the removal of abandoned files looks for.
    constexpr std::size_t draws = 2;
    constexpr std::size_t hexDigitsPerByte = 2;
    static_assert(sizeof(std::random_device::result_type) == sizeof(std::uint32_t) &&
                  stagedTailLength == draws * hexDigitsPerByte * sizeof(std::uint32_t));
    std::random_device random;
    std::array<char, stagedTailLength + 1> tail{};
    std::snprintf(tail.data(), tail.size(), "%08x%08x", random(), random());
    return target.parent_path() / (stagedStart(target) + tail.data());
}

/// An empty file with the mode and, where that is permitted, the owner of `target`, marked as in use by `mark`. An
/// empty path on failure.
fs::path createBeside(const fs::path& target, InUseMark& mark) {
    struct stat old {};
    const bool replacing = ::lstat(target.c_str(), &old) == 0;
    if (target.empty() || (replacing && !VqMemoryMapFile(VqFileSystem::fromNative(target)).createFileHandle()))
        return {};

    for (int attempt = 0; attempt < InUseMark::mostAttempts; ++attempt) {
        fs::path staged = unusedNameBeside(target);
        const int descriptor =
            ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? ownerOnlyMode : newFileMode);
        if (descriptor < 0)
            return {};
        if (replacing) {
            // Only a privileged user may give a file away, but anyone may keep a group of their own.
            [[maybe_unused]] const bool keptGroup = ::fchown(descriptor, old.st_uid, old.st_gid) == 0 ||
                                                    ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) == 0;
            ::fchmod(descriptor, old.st_mode & ALLPERMS);
        }
        mark = InUseMark(descriptor, staged);
        if (!mark.lostToRemoval())
            return staged;
    }
    return {};
}

bool renameFile(const fs::path& from, const fs::path& to) {
    return WriteHook::allowsStep() && std::rename(from.c_str(), to.c_str()) == 0;
}

/// Makes a rename outlast a power cut. Should this fail, the folder still names one of the two whole files.
void flushFolderOf(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

StagedFile::StagedFile(const std::wstring& target)
    : m_target(VqFileSystem::fromNative(followLinks(VqFileSystem::toNative(target)))),
      m_staged{createBeside(VqFileSystem::toNative(m_target), m_mark)},
      m_file(VqFileSystem::fromNative(m_staged.path)) {
    m_file.createFileHandle();
}

StagedFile::~StagedFile() = default;

StagedFile::Staged::~Staged() {
    if (!committed && !path.empty())
        ::unlink(path.c_str());
}

bool StagedFile::commit(const std::wstring& backup) {
    if (!isOpen() || !m_file.flush() || !m_file.closeFileHandle())
        return false;
    // A copy and not a hard link: if the rename then failed, later edits of the target would reach the backup too.
    if (!backup.empty() && !VqFileSystem::copyFile(m_target, backup, true))
        return false;

    const fs::path target = VqFileSystem::toNative(m_target);
    m_staged.committed = renameFile(m_staged.path, target);
    if (m_staged.committed) {
        m_mark.release();
        flushFolderOf(target);
    }
    return m_staged.committed;
}

void StagedFile::removeAbandoned(const std::wstring& target) {
    if (target.empty())
        return;
    const fs::path followed = followLinks(VqFileSystem::toNative(target));
    Foundation::removeAbandoned(followed.parent_path(), stagedStart(followed), stagedTailLength, EntryKind::File);
}

} // namespace Calvenor::Vistrane::Foundation
