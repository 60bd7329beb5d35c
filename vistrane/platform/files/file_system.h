#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

/// Paths and whole files. Nothing here throws for a file-system error, and nothing depends on the locale.
namespace Calvenor::Vistrane::Foundation::VqFileSystem {

/// The engine's wide paths are UTF-8 on disk. The standard library's own conversion would follow the locale.
std::filesystem::path toNative(const std::wstring& path);
std::wstring fromNative(const std::filesystem::path& path);

/// "a.scan" for "/data/a.scan".
std::wstring filename(const std::wstring& path);
/// "a" for "/data/a.scan".
std::wstring basename(const std::wstring& path);
/// "/data" for "/data/a.scan".
std::wstring parentPath(const std::wstring& path);
std::wstring replaceExtension(const std::wstring& path, const std::wstring& extension);
std::wstring combine(const std::wstring& folder, const std::wstring& name);
/// The way from `base` to `target`. With `baseIsFile` it starts in the folder that holds `base`, unless `base` is
/// an existing folder itself. An empty `base` gives `target`.
std::wstring makeRelative(const std::wstring& base, const std::wstring& target, bool baseIsFile);
/// The absolute form of `path`, taken against the folder `base`, without "." and "..". It need not exist.
std::wstring canonical(const std::wstring& path, const std::wstring& base);

bool exists(const std::wstring& path);
bool isDirectory(const std::wstring& path);
/// In bytes; negative when unknown.
std::int64_t fileSize(const std::wstring& path);
/// Looks for a file at `path`, then by its file name in each of `searchFolders`. A miss leaves `found` alone.
bool findFirstExisting(std::wstring& found, const std::wstring& path, std::span<const std::wstring> searchFolders);

/// The target appears whole and flushed, or stays as it was.
bool copyFile(const std::wstring& source, const std::wstring& target, bool overwrite);
/// Removes a file or an empty folder. False when it was not there or could not be removed.
bool remove(const std::wstring& path);
/// Removes a folder with all it holds. True when nothing is left.
bool removeAll(const std::wstring& path);
/// Makes a fresh private folder under the system's temporary folder, with a name that starts with `name`.
/// `folder` receives its path, which ends in "/". `TemporaryFolder` makes its folders in the same way.
bool createTempDirectory(const std::wstring& name, std::wstring& folder);
/// Where `createTempDirectory` makes the folders for `name`, and how their names begin: each is `start` followed by
/// six ASCII letters or digits. False when the system has no temporary folder.
bool tempDirectoryPattern(const std::wstring& name, std::filesystem::path& parent, std::string& start);
/// The six characters that follow the start of a temporary folder's name.
inline constexpr std::size_t tempDirectoryTailLength = 6;

} // namespace Calvenor::Vistrane::Foundation::VqFileSystem
