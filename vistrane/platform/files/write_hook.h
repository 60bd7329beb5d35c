#pragma once

#include <vistrane/platform/namespaces.h>

#include <atomic>
#include <functional>

namespace Calvenor::Vistrane::Foundation {

/// The two kinds of step that the file layer lets a hook refuse.
enum class FileStep {
    Change, ///< each write, resize, flush and rename; refused as on a full disk
    Look,   ///< each open and each read of a file; refused as by a failing disk or a process out of descriptors
    Close,  ///< each close of a file open for writing; refused as where the system reports a failed store only then
};

/// While it lives, the file layer asks it before every step of its kind. This is how tests reach the failure paths, or
/// stop the process between two steps. There is one hook of each kind at a time for the whole process.
template <FileStep Kind>
class FileStepHook {
public:
    explicit FileStepHook(std::function<bool()> allowsStep);
    ~FileStepHook();
    FileStepHook(const FileStepHook&) = delete;
    FileStepHook& operator=(const FileStepHook&) = delete;

    /// What the file layer calls. True when there is no hook.
    static bool allowsStep();

private:
    std::function<bool()> m_allowsStep;
};

using WriteHook = FileStepHook<FileStep::Change>;
using ReadHook = FileStepHook<FileStep::Look>;
using CloseHook = FileStepHook<FileStep::Close>;

/// Fails one step of its kind, counted from 0, and lets all others pass.
template <FileStep Kind>
class FailingStep {
public:
    explicit FailingStep(int step) : m_failingStep(step), m_hook([this] { return m_steps++ != m_failingStep; }) {}

    /// False when the operation had fewer steps: a loop over the steps has then tried them all.
    bool happened() const { return m_steps > m_failingStep; }

private:
    int m_failingStep;
    std::atomic<int> m_steps = 0;
    FileStepHook<Kind> m_hook;
};

using FailingWrite = FailingStep<FileStep::Change>;
using FailingRead = FailingStep<FileStep::Look>;

} // namespace Calvenor::Vistrane::Foundation
