#pragma once

#include <vistrane/platform/namespaces.h>

#include <string>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// What a host keeps beside its project in order to reattach scans. Touches no file.
class ProjectConfiger {
public:
    void addReattachInfo(int number, std::wstring text) { m_reattachInformation.emplace_back(number, std::move(text)); }

    /// In the order they were added.
    std::vector<std::pair<int, std::wstring>> getReattachInformation() const { return m_reattachInformation; }
    std::wstring getProjectFileName() const { return m_projectFileName; }

    /// Forgets the reattach information and keeps the file name.
    void clear() { m_reattachInformation.clear(); }

private:
    std::wstring m_projectFileName;
    std::vector<std::pair<int, std::wstring>> m_reattachInformation;
};

} // namespace Calvenor::Vistrane::Engine
