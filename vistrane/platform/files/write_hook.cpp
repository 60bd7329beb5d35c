#include <vistrane/platform/files/write_hook.h>

#include <utility>

namespace Calvenor::Vistrane::Foundation {

namespace {

std::atomic<WriteHook*> installedHook = nullptr;

} // namespace

WriteHook::WriteHook(std::function<bool()> allowsStep) : m_allowsStep(std::move(allowsStep)) {
    installedHook = this;
}

WriteHook::~WriteHook() {
    installedHook = nullptr;
}

bool WriteHook::allowsStep() {
    const WriteHook* hook = installedHook;
    return !hook || hook->m_allowsStep();
}

} // namespace Calvenor::Vistrane::Foundation
