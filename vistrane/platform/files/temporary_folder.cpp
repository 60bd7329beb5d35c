#include <vistrane/platform/files/temporary_folder.h>

#include <vistrane/platform/text/string.h>

#include <fcntl.h>

namespace Calvenor::Vistrane::Foundation {

namespace {

namespace fs = std::filesystem;

/// The same in every process for every spelling of the owner's path, links in its folders included.
std::wstring nameFor(const std::wstring& name, const std::wstring& owner) {
    if (owner.empty())
        return name;
    std::error_code error;
    const fs::path given = VqFileSystem::toNative(owner);
    const fs::path absolute = fs::absolute(given, error);
    const fs::path canonical = fs::weakly_canonical(error ? given : absolute, error);
    const fs::path& whole = error ? given : canonical;
    return name + L'-' + toWide(nameKey(whole.native()));
}

} // namespace

TemporaryFolder::TemporaryFolder(const std::wstring& name, const std::wstring& owner) {
    const std::wstring fullName = nameFor(name, owner);
    for (int attempt = 0; attempt < InUseMark::mostAttempts; ++attempt) {
        std::wstring made;
        if (!VqFileSystem::createTempDirectory(fullName, made))
            return;
        const fs::path folder = VqFileSystem::toNative(made).parent_path();
        InUseMark mark(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), folder);
        if (!mark.lostToRemoval()) {
            m_path = made;
            m_mark = std::move(mark);
            return;
        }
    }
}

TemporaryFolder::~TemporaryFolder() {
    if (exists())
        VqFileSystem::removeAll(m_path);
}

void TemporaryFolder::removeAbandoned(const std::wstring& name, const std::wstring& owner) {
    fs::path parent;
    std::string start;
    // Without an owner the names would also be those of folders that carry no mark.
    if (!owner.empty() && VqFileSystem::tempDirectoryPattern(nameFor(name, owner), parent, start))
        Foundation::removeAbandoned(parent, start, VqFileSystem::tempDirectoryTailLength, EntryKind::Folder);
}

} // namespace Calvenor::Vistrane::Foundation
