#include <vistrane/platform/files/staged_file.h>

#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/files/write_hook.h>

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

/// In the same folder, so that a rename cannot cross file systems; short, so that a long target name still fits.
fs::path unusedNameBeside(const fs::path& target) {
    std::random_device random;
    return target.parent_path() / (".staged-" + std::to_string(random()) + "-" + std::to_string(random()));
}

/// An empty file with the mode and, where that is permitted, the owner of `target`. An empty path on failure.
fs::path createBeside(const fs::path& target) {
    struct stat old {};
    const bool replacing = ::lstat(target.c_str(), &old) == 0;
    if (target.empty() || (replacing && !VqMemoryMapFile(VqFileSystem::fromNative(target)).createFileHandle()))
        return {};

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
    ::close(descriptor);
    return staged;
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
      m_file(VqFileSystem::fromNative(createBeside(VqFileSystem::toNative(m_target)))) {
    m_file.createFileHandle();
}

StagedFile::~StagedFile() {
    if (!m_committed && !path().empty())
        VqFileSystem::remove(path());
}

bool StagedFile::commit(const std::wstring& backup) {
    if (!isOpen() || !m_file.flush() || !m_file.closeFileHandle())
        return false;
    // A copy and not a hard link: if the rename then failed, later edits of the target would reach the backup too.
    if (!backup.empty() && !VqFileSystem::copyFile(m_target, backup, true))
        return false;

    const fs::path target = VqFileSystem::toNative(m_target);
    m_committed = renameFile(VqFileSystem::toNative(path()), target);
    if (m_committed)
        flushFolderOf(target);
    return m_committed;
}

} // namespace Calvenor::Vistrane::Foundation
