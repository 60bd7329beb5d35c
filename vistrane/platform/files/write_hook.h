#pragma once

#include <vistrane/platform/namespaces.h>

#include <atomic>
#include <functional>

namespace Calvenor::Vistrane::Foundation {

/// While it lives, the file layer asks it before every step that changes what is stored: each write, resize, flush
/// and rename. A step it refuses fails as on a full disk. This is how tests reach the failure paths, or stop the
/// process between two steps. There is one hook at a time for the whole process.
class WriteHook {
public:
    explicit WriteHook(std::function<bool()> allowsStep);
    ~WriteHook();
    WriteHook(const WriteHook&) = delete;
    WriteHook& operator=(const WriteHook&) = delete;

    /// What the file layer calls. True when there is no hook.
    static bool allowsStep();

private:
    std::function<bool()> m_allowsStep;
};

/// Fails one step of writing, counted from 0, and lets all others pass.
class FailingWrite {
public:
    explicit FailingWrite(int step) : m_failingStep(step), m_hook([this] { return m_steps++ != m_failingStep; }) {}

    /// False when the operation had fewer steps: a loop over the steps has then tried them all.
    bool happened() const { return m_steps > m_failingStep; }

private:
    int m_failingStep;
    std::atomic<int> m_steps = 0;
    WriteHook m_hook;
};

} // namespace Calvenor::Vistrane::Foundation
