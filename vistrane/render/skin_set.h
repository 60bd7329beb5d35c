#pragma once

#include <vistrane/platform/namespaces.h>

#include <string>

namespace Calvenor::Vistrane::Engine {

/// The look of the text that the library draws, for the whole process. Not synchronised.
class alSkinSet {
public:
    /// Created on first use.
    static alSkinSet* instance();
    /// Deletes the instance; the next one has the defaults again.
    static void destroy();

    std::wstring fontFamily() const { return m_fontFamily; }
    /// Fonts that exist already keep their family.
    void setFontFamily(const std::wstring& family) { m_fontFamily = family; }

private:
    alSkinSet() = default;
    ~alSkinSet() = default;

    std::wstring m_fontFamily = L"Segoe UI";
};

} // namespace Calvenor::Vistrane::Engine
