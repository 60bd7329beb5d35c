/*
 * Wraps `std::filesystem` for the engine's wide strings: a path is turned into UTF-8 by
 * `toNative`, worked on, and turned back by `fromNative`. The calls that touch the disk use the
 * `error_code` forms, so a failure becomes a return value. Path arithmetic is done on the text
 * alone and does not resolve links. Copying writes through a `StagedFile`, and temporary folders
 * get their names from `tempDirectoryPattern`.
 */
#include <vistrane/platform/files/file_system.h>

#include <vistrane/platform/files/staged_file.h>
#include <vistrane/platform/text/string.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace Calvenor::Vistrane::Foundation::VqFileSystem {

namespace {

namespace fs = std::filesystem;

// An empty path stands for the working folder; `fs::absolute` may report an error for it. Since
// ".." is removed as text, "/a/link/../b" becomes "/a/b" wherever the link leads.
fs::path absoluteAndNormal(const fs::path& path) {
    std::error_code error;
    return fs::absolute(path.empty() ? "." : path, error).lexically_normal();
}

bool isFile(const std::wstring& path) {
    std::error_code error;
    return fs::is_regular_file(toNative(path), error);
}

// Copies in pieces of 1 MiB, so memory use stays small for huge scans: 2.5 MiB takes two full
// pieces and one of half the size. An empty source skips the loop and succeeds.
bool copyContent(const VqMemoryMapFile& source, VqMemoryMapFile& target) {
    constexpr std::uint64_t pieceSize = 1 << 20;
    const std::uint64_t size = source.size();
    std::vector<std::byte> piece(std::min(size, pieceSize));
    for (std::uint64_t offset = 0; offset < size; offset += pieceSize) {
        const std::uint64_t count = std::min(size - offset, pieceSize);
        if (!source.readAt(offset, piece.data(), count) || !target.writeAt(offset, piece.data(), count))
            return false;
    }
    return true;
}

} // namespace

fs::path toNative(const std::wstring& path) {
    return toUtf8(path);
}

std::wstring fromNative(const fs::path& path) {
    return toWide(path.native());
}

std::wstring filename(const std::wstring& path) {
    return fromNative(toNative(path).filename());
}

std::wstring basename(const std::wstring& path) {
    return fromNative(toNative(path).stem());
}

std::wstring parentPath(const std::wstring& path) {
    return fromNative(toNative(path).parent_path());
}

// The dot in `extension` is optional, and an empty one strips the old extension.
std::wstring replaceExtension(const std::wstring& path, const std::wstring& extension) {
    return fromNative(toNative(path).replace_extension(toNative(extension)));
}

// An absolute `name` replaces `folder` altogether.
std::wstring combine(const std::wstring& folder, const std::wstring& name) {
    return fromNative(toNative(folder) / toNative(name));
}

std::wstring makeRelative(const std::wstring& base, const std::wstring& target, bool baseIsFile) {
    if (base.empty() || target.empty())
        return target;
    // For base "/data/p/x.prj" and target "/data/s/a.scan" the folder is "/data/p" and the result
    // "../s/a.scan". A bare file name as base has an empty parent, which then counts as the
    // working folder.
    const fs::path folder = toNative(baseIsFile && !isDirectory(base) ? parentPath(base) : base);
    return fromNative(absoluteAndNormal(toNative(target)).lexically_proximate(absoluteAndNormal(folder)));
}

// An absolute `path` ignores `base`; "../a.scan" against "/data/b" gives "/data/a.scan".
std::wstring canonical(const std::wstring& path, const std::wstring& base) {
    return fromNative(absoluteAndNormal(toNative(base) / toNative(path)));
}

bool exists(const std::wstring& path) {
    std::error_code error;
    return fs::exists(toNative(path), error);
}

bool isDirectory(const std::wstring& path) {
    std::error_code error;
    return fs::is_directory(toNative(path), error);
}

std::int64_t fileSize(const std::wstring& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(toNative(path), error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

bool findFirstExisting(std::wstring& found, const std::wstring& path, std::span<const std::wstring> searchFolders) {
    // The candidates are copies and `found` is written last, so it may be the same string as
    // `path`. A folder of the right name is passed over.
    std::vector<std::wstring> candidates{path};
    for (const std::wstring& folder : searchFolders)
        candidates.push_back(combine(folder, filename(path)));
    const auto first = std::ranges::find_if(candidates, isFile);
    if (first == candidates.end())
        return false;
    found = *first;
    return true;
}

bool copyFile(const std::wstring& source, const std::wstring& target, bool overwrite) {
    VqMemoryMapFile original(source);
    if (!original.createFileHandleOnlyRead() || (!overwrite && exists(target)))
        return false;
    StagedFile copy(target);
    if (!copy.isOpen())
        return false;

    // A copy of a private file must be private too.
    std::error_code error;
    const fs::perms mode = fs::status(toNative(source), error).permissions();
    // The mode is set before the content is written, so that private data does not lie under wider
    // permissions meanwhile.
    if (!error)
        fs::permissions(toNative(copy.path()), mode, error);
    // The order matters: `commit` is reached only when the whole content was written.
    return copyContent(original, copy.file()) && copy.commit();
}

bool remove(const std::wstring& path) {
    std::error_code error;
    return fs::remove(toNative(path), error);
}

bool removeAll(const std::wstring& path) {
    std::error_code error;
    fs::remove_all(toNative(path), error);
    // The error decides, not the count of removed entries, which is 0 without an error when
    // nothing was there.
    return !error;
}

bool tempDirectoryPattern(const std::wstring& name, fs::path& parent, std::string& start) {
    std::error_code error;
    parent = fs::temp_directory_path(error);
    if (error)
        return false;

    // One flat name: a shared parent folder would belong to whichever user made it first.
    start = toUtf8(name);
    // "app/scan" becomes "app-scan-". A slash left in would name a subfolder, and `mkdtemp`
    // creates just the last part of a path.
    std::ranges::replace_if(
        start, [](char c) { return c == '/' || c == '\\'; }, '-');
    start += '-';
    return true;
}

bool createTempDirectory(const std::wstring& name, std::wstring& folder) {
    fs::path parent;
    std::string start;
    if (!tempDirectoryPattern(name, parent, start))
        return false;
    // `mkdtemp` needs a template that ends in six X and overwrites them in place, so the string
    // must be writable and afterwards holds the real path. The folder is open to its owner alone.
    std::string pattern = parent / (start + std::string(tempDirectoryTailLength, 'X'));
    if (!::mkdtemp(pattern.data()))
        return false;
    folder = toWide(pattern) + L'/';
    return true;
}

} // namespace Calvenor::Vistrane::Foundation::VqFileSystem
