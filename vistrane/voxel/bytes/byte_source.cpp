/*
 * Reads a file in sequence and remembers the first failure, after which seeks and reads leave the
 * file alone.
 */
#include <vistrane/voxel/bytes/byte_source.h>

namespace Calvenor::Vistrane::Foundation {

// Members are initialised in declaration order, so the file is opened before its size is asked
// for.
BinaryFileSource::BinaryFileSource(const std::wstring& path)
    : m_file(path), m_failed(!m_file.createFileHandleOnlyRead()), m_size(static_cast<std::streamoff>(m_file.size())) {}

std::streampos BinaryFileSource::tell() const {
    return static_cast<std::streamoff>(m_file.getFilePointer());
}

void BinaryFileSource::seek(std::streampos position) {
    const std::streamoff offset = position;
    // An offset equal to the size is allowed.
    m_failed = m_failed || offset < 0 || offset > m_size;
    if (!m_failed)
        m_file.setFilePointer(offset);
}

void BinaryFileSource::read(void* buffer, std::size_t byteCount) {
    m_failed = m_failed || !m_file.readFile(buffer, byteCount);
}

} // namespace Calvenor::Vistrane::Foundation
