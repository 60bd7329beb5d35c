#pragma once

#include <vistrane/platform/files/file_system.h>

#include <string>

namespace Calvenor::Vistrane::Foundation {

/// A fresh private folder, removed with all it holds when the object goes.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::wstring& name) { VqFileSystem::createTempDirectory(name, m_path); }
    ~TemporaryFolder() {
        if (exists())
            VqFileSystem::removeAll(m_path);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    /// False when the folder could not be made.
    bool exists() const { return !m_path.empty(); }
    /// Ends in "/", so a name can be appended as it is.
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
};

} // namespace Calvenor::Vistrane::Foundation
