#pragma once

#include <support/scan_reader.h>
#include <tests/voxel/scan_fixture.h>
#include <vistrane/platform/files/write_hook.h>
#include <vistrane/platform/threads/parallel.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace Calvenor::Vistrane::Engine {

/// Three blocks in a row, whose points use every stored bit, and ways to delete them without an engine.
class DeletionTest : public ScanTest {
protected:
    using Points = std::vector<support::ScanPoint>;
    using Where = std::function<bool(const support::ScanPoint&)>;

    DeletionTest() {
        points = support::gridPoints({0.1, 0.1, 0.1}, {24, 3, 3}, 0.5);
        for (std::size_t index = 0; index < points.size(); ++index)
            points[index].spareBits = static_cast<std::uint16_t>(index * 7919 % 32768);
    }

    static int blockOf(const support::ScanPoint& point) { return static_cast<int>(point.position.x / 4.096); }
    static bool isLow(const support::ScanPoint& point) { return point.position.z < 0.3; }
    /// All of the first block and a part of the last.
    static bool isFirstOrLowInLast(const support::ScanPoint& p) {
        return blockOf(p) == 0 || (blockOf(p) == 2 && isLow(p));
    }

    void buildAndOpen(bool lidar, support::ScanOptions options = {}) {
        options.lidar = lidar;
        options.segments = options.timeStamps = true;
        build(options);
        original = support::readFile(path);
        open();
    }

    /// Gives each point its own layer: the deleted one where `isDeleted`.
    void deletePoints(const Where& isDeleted) {
        scan->setRegionFlagInvalid();
        for (VoxelContainer* each : scan->getVoxelContainerList()) {
            each->setRegionFlagInvalid();
            ASSERT_TRUE(each->loadLevel(finestLevel, nullptr, true));
            each->visitPoints([&](auto loaded) {
                for (std::size_t index = 0; index < loaded.size(); ++index)
                    loaded[index].setLayerInfo(isDeleted(source(each->getIndex(), index)) ? deletedRegion : 0);
            });
        }
    }

    void deleteBlock(int index) {
        scan->setRegionFlagInvalid();
        block(index).setRegionIndex(deletedRegion);
    }

    bool updateFlags() { return withWritableFile(&VoxelTreeRunTime::updatePersistentDeleteFlags); }
    bool clearFlags() { return withWritableFile(&VoxelTreeRunTime::clearPersistentDeleteFlags); }

    auto stored() const { return support::asMultiset(support::StoredScan(path).points); }
    auto without(const Where& isDeleted) const {
        Points survivors = points;
        std::erase_if(survivors, isDeleted);
        return support::asMultiset(survivors);
    }
    auto flagged(const Where& isDeleted) const {
        Points marked = points;
        for (support::ScanPoint& point : marked)
            point.deleted = isDeleted(point);
        return support::asMultiset(marked);
    }

    /// A forked child inherits every lock that another thread held at the fork, and would wait on it for ever. A test
    /// that forks holds one of these from its first line, so that no worker thread is ever started beside it.
    using NoWorkerThreads = Foundation::ParallelismLimit;

    /// Runs `work` in a process that is killed before its write number `step`, after refusing its write number
    /// `failing`, if any. False when it had fewer. The caller holds `NoWorkerThreads`.
    static bool killedAtWrite(int step, const std::function<void()>& work, int failing = -1) {
        const pid_t child = ::fork();
        if (child == 0) {
            const WriteHook hook([&, seen = 0]() mutable {
                const int write = seen++;
                return (write != step || std::raise(SIGKILL) != 0) && write != failing;
            });
            work();
            ::_exit(0);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    /// A pass in a child process, which waits for `go`, and then runs until it ends, or until it is about to make its
    /// write number `stopAt`, if any, where it waits to be killed. Killed when this goes. The caller holds
    /// `NoWorkerThreads`.
    class OtherProcess {
    public:
        OtherProcess(const std::function<bool()>& pass, int stopAt) {
            if (::pipe(m_toChild) != 0 || ::pipe(m_toParent) != 0)
                return;
            m_child = ::fork();
            if (m_child != 0)
                return;
            char byte = 0;
            if (::read(m_toChild[0], &byte, 1) != 1)
                ::_exit(1);
            const WriteHook hook([&, seen = 0]() mutable {
                if (seen++ == stopAt && ::write(m_toParent[1], "S", 1) == 1)
                    for (;;)
                        ::pause();
                return true;
            });
            const char answer = pass() ? 'T' : 'F';
            ::_exit(::write(m_toParent[1], &answer, 1) == 1 ? 0 : 1);
        }
        ~OtherProcess() {
            kill();
            for (const int end : {m_toChild[0], m_toChild[1], m_toParent[0], m_toParent[1]})
                ::close(end);
        }
        OtherProcess(const OtherProcess&) = delete;
        OtherProcess& operator=(const OtherProcess&) = delete;

        /// Lets the pass run, and returns once it has stopped or ended.
        void go() {
            char reply = 0;
            if (m_child > 0 && ::write(m_toChild[1], "g", 1) == 1 && ::read(m_toParent[0], &reply, 1) == 1)
                m_answer = reply == 'S' ? std::nullopt : std::optional(reply == 'T');
        }
        /// Empty unless it has ended, with this answer.
        std::optional<bool> answer() const { return m_answer; }
        /// Kills the process, if it has not ended, and waits for it.
        void kill() {
            if (m_child > 0) {
                ::kill(m_child, SIGKILL);
                ::waitpid(std::exchange(m_child, -1), nullptr, 0);
            }
        }

    private:
        int m_toChild[2] = {-1, -1};
        int m_toParent[2] = {-1, -1};
        pid_t m_child = -1;
        std::optional<bool> m_answer;
    };

    std::string original;

private:
    bool withWritableFile(bool (VoxelTreeRunTime::*pass)(VqMemoryMapFile*)) {
        VqMemoryMapFile file(built.path);
        return file.createFileHandle() && ((*scan).*pass)(&file);
    }
};

} // namespace Calvenor::Vistrane::Engine
