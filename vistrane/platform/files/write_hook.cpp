/*
 * Keeps one process-wide pointer for each kind of step, which a hook's constructor sets, its
 * destructor clears and the static query follows.
 */
#include <vistrane/platform/files/write_hook.h>

#include <utility>

namespace Calvenor::Vistrane::Foundation {

namespace {

template <FileStep Kind>
std::atomic<FileStepHook<Kind>*> installedHook = nullptr;

} // namespace

template <FileStep Kind>
FileStepHook<Kind>::FileStepHook(std::function<bool()> allowsStep) : m_allowsStep(std::move(allowsStep)) {
    installedHook<Kind> = this;
}

template <FileStep Kind>
FileStepHook<Kind>::~FileStepHook() {
    installedHook<Kind> = nullptr;
}

template <FileStep Kind>
bool FileStepHook<Kind>::allowsStep() {
    const FileStepHook* hook = installedHook<Kind>;
    return !hook || hook->m_allowsStep();
}

// The member definitions are visible only here, so a further kind of step needs its own
// instantiation to link.
template class FileStepHook<FileStep::Change>;
template class FileStepHook<FileStep::Look>;
template class FileStepHook<FileStep::Close>;

} // namespace Calvenor::Vistrane::Foundation
