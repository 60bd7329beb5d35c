#pragma once

#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/files/in_use_mark.h>

#include <string>

namespace Calvenor::Vistrane::Foundation {

/// A fresh private folder, removed with all it holds when the object goes. The removal allocates nothing, so it
/// also happens while a `std::bad_alloc` unwinds.
///
/// It bears an `InUseMark` while the object lives, so when a process ends without removing it, a later
/// `removeAbandoned` can tell it from the folders of work that is still going on, here or in another process.
class TemporaryFolder {
public:
    /// Under the system's temporary folder, with a name that starts with `name`.
    explicit TemporaryFolder(const std::wstring& name) : TemporaryFolder(name, std::wstring()) {}
    /// The name also carries a key for the path `owner`, the file that the folder serves.
    TemporaryFolder(const std::wstring& name, const std::wstring& owner);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    /// False when the folder could not be made.
    bool exists() const { return !m_path.empty(); }
    /// Ends in "/", so a name can be appended as it is.
    const std::wstring& path() const { return m_path; }

    /// Removes the folders, with what they hold, that were made for `name` and `owner` by processes that ended
    /// before their objects went. A folder that an object still holds, in this process or another, stays. Nothing is
    /// removed for an empty `owner`.
    static void removeAbandoned(const std::wstring& name, const std::wstring& owner);

private:
    std::wstring m_path;
    std::string m_native; ///< The folder's path without the final "/", as the system takes it.
    InUseMark m_mark;
};

} // namespace Calvenor::Vistrane::Foundation
