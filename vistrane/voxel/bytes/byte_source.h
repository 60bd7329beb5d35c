#pragma once

#include <vistrane/platform/files/memory_map_file.h>

#include <cstddef>
#include <ios>
#include <string>

namespace Calvenor::Vistrane::Foundation {

/// Bytes to read in sequence. Nothing throws: a failure shows in `failed`, and stays.
class VqIOSource {
public:
    virtual ~VqIOSource() = default;

    virtual std::streampos tell() const = 0;
    virtual void seek(std::streampos position) = 0;
    virtual void read(void* buffer, std::size_t byteCount) = 0;
    /// True once a read or a seek has failed or gone past the end.
    virtual bool failed() const = 0;
    virtual std::streampos size() const = 0;
};

/// The bytes of a file. A file that cannot be opened is a source that has failed.
class BinaryFileSource final : public VqIOSource {
public:
    explicit BinaryFileSource(const std::wstring& path);

    std::streampos tell() const override;
    void seek(std::streampos position) override;
    void read(void* buffer, std::size_t byteCount) override;
    bool failed() const override { return m_failed; }
    /// As it was when the file was opened.
    std::streampos size() const override { return m_size; }

private:
    VqMemoryMapFile m_file;
    bool m_failed;
    std::streamoff m_size;
};

} // namespace Calvenor::Vistrane::Foundation
