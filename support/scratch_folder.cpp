/*
 * Lets `mkdtemp` create a folder under a unique name, and removes it through an error code, since
 * an exception must not leave the destructor.
 */
#include <support/scratch_folder.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace support {

ScratchFolder::ScratchFolder() {
    std::string pattern = std::filesystem::temp_directory_path() / "vistrane-scratch-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), pattern);
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace support
