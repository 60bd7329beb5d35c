/*
 * Exercises file access on real files in a scratch folder: positioned and typed reads, opening
 * rules, locks, path handling, and replacement of a file through a staged copy. Failures are
 * injected by hook objects that act while they are in scope, so the blocks around them matter. The
 * later tests deal with leftovers: a staged file or temporary folder is held while its object
 * lives, and cleaning up must tell held ones from abandoned ones by name, kind and hold. Such
 * names are derived from live objects, so the tests follow the naming in use.
 */
#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/files/staged_file.h>
#include <vistrane/platform/files/temporary_folder.h>
#include <vistrane/platform/files/write_hook.h>

#include <support/file_bytes.h>
#include <support/scratch_folder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace Calvenor::Vistrane::Foundation {
namespace {

namespace fs = std::filesystem;
using support::readFile;
using support::writeFile;

class Files : public testing::Test {
protected:
    std::wstring wide(std::string_view name) const { return VqFileSystem::fromNative(folder / name); }
    // Counts direct entries only, not what subfolders hold; tests use it to notice staged files
    // left behind.
    auto entryCount() const { return std::distance(fs::directory_iterator(folder.path()), {}); }

    // Stages the text "new" in two appends, so that an injected failure can fall between them. The
    // chain stops at the first step that fails, and the staged file is then given up when the
    // object ends without a commit.
    static bool replace(const std::wstring& target, const std::wstring& backup = {}) {
        StagedFile staged(target);
        return staged.isOpen() && staged.file().append("ne", 2) && staged.file().append("w", 1) &&
               staged.commit(backup);
    }

    const support::ScratchFolder folder;
};

TEST_F(Files, ReadsAreWholeOrFalseAlsoWhenTheFileShrinks) {
    writeFile(folder / "a", "0123456789");
    VqMemoryMapFile file(wide("a"));
    char text[5] = {};
    EXPECT_FALSE(file.readAt(0, text, 1));
    ASSERT_TRUE(file.createFileHandleOnlyRead());
    file.setFilePointer(3);
    ASSERT_TRUE(file.readFile(text, 4));
    // Four bytes go into a buffer of five, whose last zero ends the string.
    EXPECT_STREQ(text, "3456");
    // Only three bytes remain after position 7. The read fails as a whole and leaves the position
    // where it was.
    EXPECT_FALSE(file.readFile(text, 4));
    EXPECT_EQ(file.getFilePointer(), 7u);
    // Offset plus length would wrap around 64 bits here, so a plain sum compared with the size
    // would let the read through.
    EXPECT_FALSE(file.readAt(UINT64_MAX, text, 2));
    EXPECT_FALSE(file.writeAt(0, "x", 1));

    // The file shrinks under an open handle, so a size remembered from the opening no longer
    // bounds what can be read.
    fs::resize_file(folder / "a", 2);
    EXPECT_FALSE(file.readAt(0, text, 4));
}

TEST_F(Files, AFailedOpenOrReadIsRememberedUntilTheNextOpen) {
    writeFile(folder / "a", "0123456789");
    VqMemoryMapFile file(wide("a"));
    char text[4] = {};
    ASSERT_TRUE(file.createFileHandleOnlyRead());
    EXPECT_TRUE(file.readAt(0, text, 4) && !file.hasFailedRead());
    // Bytes 8 to 11 are asked for, but the file ends after byte 9.
    EXPECT_FALSE(file.readAt(8, text, 4));
    EXPECT_TRUE(file.readAt(0, text, 4) && file.hasFailedRead()) << "a later read that succeeds does not clear it";
    ASSERT_TRUE(file.createFileHandleOnlyRead());
    EXPECT_FALSE(file.hasFailedRead());
    {
        const FailingRead refused(0);
        EXPECT_FALSE(file.readAt(0, text, 4));
    }
    EXPECT_TRUE(file.hasFailedRead());
    {
        // The hook reaches the opening as well, which then fails and sets the flag just as a read
        // does.
        const FailingRead refused(0);
        EXPECT_FALSE(file.createFileHandleOnlyRead());
    }
    EXPECT_TRUE(file.hasFailedRead());
    VqMemoryMapFile missing(wide("b"));
    EXPECT_FALSE(missing.createFileHandleOnlyRead());
    EXPECT_TRUE(missing.hasFailedRead());

    // What is refused for its kind or its mode has not failed to read.
    fs::create_directory(folder / "c");
    writeFile(folder / "d", "0123");
    fs::permissions(folder / "d", fs::perms::owner_read);
    for (const auto& [name, forWriting] : {std::pair("c", false), {"c", true}, {"d", true}}) {
        VqMemoryMapFile refused(wide(name));
        EXPECT_FALSE(forWriting ? refused.createFileHandle() : refused.createFileHandleOnlyRead()) << name;
        EXPECT_FALSE(refused.hasFailedRead()) << name;
    }
}

TEST_F(Files, TypedReadsAdvanceTheirPositionBeyondFourGigabytes) {
    VqMemoryMapFile file(wide("sparse"));
    ASSERT_TRUE(file.createFileHandle(true));
    // Five GiB does not fit in 32 bits, so a position narrowed on the way would land elsewhere.
    // The write beyond the end leaves a hole before it.
    std::int64_t position = std::int64_t{5} << 30;
    const std::int32_t number = -7;
    const float single = 1.5f;
    const double precise = 0.1;
    file.setFilePointer(position);
    // Seventeen bytes are written one after another. The byte 2 stands for a bool, as a value
    // other than 0 has to read as true.
    ASSERT_TRUE(file.writeFile(&number, 4) && file.writeFile("\2", 1) && file.writeFile(&single, 4) &&
                file.writeFile(&precise, 8));

    EXPECT_EQ(file.readInt(position), number);
    EXPECT_TRUE(file.readBool(position));
    EXPECT_EQ(file.readFloat(position), single);
    EXPECT_EQ(file.readDouble(position), precise);
    EXPECT_EQ(static_cast<std::uint64_t>(position), file.size());
    // At the end of the file a typed read gives 0, so the value alone does not tell a failure from
    // a stored zero.
    EXPECT_EQ(file.readInt(position), 0);
}

TEST_F(Files, OpeningForWritingNeitherCreatesNorTruncatesNorOverridesTheMode) {
    EXPECT_FALSE(VqMemoryMapFile(wide("a")).createFileHandle());
    EXPECT_EQ(entryCount(), 0);
    writeFile(folder / "a", "old");
    // The argument permits creation; a file that exists keeps its content.
    EXPECT_TRUE(VqMemoryMapFile(wide("a")).createFileHandle(true));
    EXPECT_EQ(readFile(folder / "a"), "old");

    fs::permissions(folder / "a", fs::perms::owner_read);
    EXPECT_FALSE(VqMemoryMapFile(wide("a")).createFileHandle());
    // Renaming over a file needs write permission on its folder only, so the read-only mode of the
    // target has to be checked separately.
    EXPECT_FALSE(replace(wide("a")));
    EXPECT_EQ(readFile(folder / "a"), "old");
}

TEST_F(Files, OnlyRegularFilesOpen) {
    // A plain open of a pipe for reading waits for a writer. None ever comes here, so opening must
    // not block before the kind is known.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(VqMemoryMapFile(wide("pipe")).createFileHandleOnlyRead());
    EXPECT_FALSE(VqMemoryMapFile(wide(".")).createFileHandleOnlyRead());
    EXPECT_FALSE(replace(wide("pipe")));
}

TEST_F(Files, ReplacingFollowsALinkAndKeepsTheModeAndABackup) {
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    writeFile(folder / "real", "old");
    writeFile(folder / "backup", "older");
    fs::permissions(folder / "real", mode);
    // The target is relative and resolves against the folder of the link, not the working
    // directory.
    fs::create_symlink("real", folder / "link");

    ASSERT_TRUE(replace(wide("link"), wide("backup")));
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(readFile(folder / "real"), "new");
    // The earlier backup is overwritten by the content just replaced, and takes over its mode too.
    EXPECT_EQ(readFile(folder / "backup"), "old");
    EXPECT_EQ(fs::status(folder / "real").permissions(), mode);
    EXPECT_EQ(fs::status(folder / "backup").permissions(), mode);
    // The real file, the backup and the link: no staged file remains.
    EXPECT_EQ(entryCount(), 3);
}

TEST_F(Files, EachFailedStepOfAReplacementLeavesTheOldFileAndNothingStaged) {
    writeFile(folder / "a", "old");
    int step = 0;
    // Each round lets one more step succeed before the failure. The loop ends when the replacement
    // finishes without reaching the failing step, so the number of steps need not be known here.
    for (;; ++step) {
        const FailingWrite failure(step);
        const bool replaced = replace(wide("a"), wide("backup"));
        EXPECT_NE(replaced, failure.happened());
        if (!failure.happened())
            break;
        EXPECT_EQ(readFile(folder / "a"), "old");
        // Depending on the step that failed, the backup may exist already; its presence counts as
        // 1.
        EXPECT_EQ(entryCount(), 1 + fs::exists(folder / "backup"));
    }
    // Guards against a loop that ends at once because the steps no longer pass through the hook.
    EXPECT_GE(step, 5);
    EXPECT_EQ(readFile(folder / "a"), "new");
}

TEST_F(Files, CopyingOverwritesOnlyWhenAsked) {
    std::string large(2'500'000, 'a');
    // The differing last byte reveals a copy that loses or repeats the end of a large file.
    large.back() = 'z';
    writeFile(folder / "from", large);
    writeFile(folder / "to", "old");
    EXPECT_FALSE(VqFileSystem::copyFile(wide("from"), wide("to"), false));
    EXPECT_FALSE(VqFileSystem::copyFile(wide("missing"), wide("to"), true));
    EXPECT_EQ(readFile(folder / "to"), "old");
    EXPECT_TRUE(VqFileSystem::copyFile(wide("from"), wide("to"), true));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text.
    EXPECT_TRUE(readFile(folder / "to") == large);
}

TEST_F(Files, PathsAreUtf8AndAreFoundAgainInSearchFolders) {
    fs::create_directory(folder / "scans");
    writeFile(folder / "scans/l\xC3\xB6we.scan", "abc");
    const std::wstring folders[] = {wide("nowhere"), wide("scans")};
    std::wstring found = L"untouched";
    // An empty name must not match the search folder itself, and a failed search leaves the output
    // alone.
    EXPECT_FALSE(VqFileSystem::findFirstExisting(found, L"", folders));
    EXPECT_EQ(found, L"untouched");
    // The given path does not exist, so only its file name is looked up, past a folder that is
    // missing as well.
    ASSERT_TRUE(VqFileSystem::findFirstExisting(found, L"/moved/l\u00F6we.scan", folders));
    EXPECT_EQ(VqFileSystem::basename(found), L"l\u00F6we");
    EXPECT_EQ(VqFileSystem::fileSize(found), 3);
    EXPECT_LT(VqFileSystem::fileSize(wide("nowhere")), 0);
}

TEST_F(Files, RelativePathsLeadBackToTheirTarget) {
    // With true the base is a file, whose name is dropped first: from /data/site one step up leads
    // to /data. With false the base itself is the folder.
    EXPECT_EQ(VqFileSystem::makeRelative(L"/data/site/a.project", L"/data/scans/a.scan", true), L"../scans/a.scan");
    EXPECT_EQ(VqFileSystem::makeRelative(L"/data", L"/data/scans/a.scan", false), L"scans/a.scan");
    // The joined path ends in a slash, so the name dropped is empty and the folder itself stays
    // the base.
    EXPECT_EQ(VqFileSystem::makeRelative(wide(""), wide("a.scan"), true), L"a.scan");
    EXPECT_EQ(VqFileSystem::canonical(L"../scans/a.scan", L"/data/site"), L"/data/scans/a.scan");
}

TEST_F(Files, ATemporaryFolderIsPrivateUniqueAndRemovedWithItsContent) {
    std::wstring path;
    {
        const TemporaryFolder first(L"a\\b"), second(L"a\\b");
        path = first.path();
        // Callers append file names directly to the path, which needs the closing slash.
        ASSERT_TRUE(path.ends_with(L'/'));
        EXPECT_NE(path, second.path());
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all);
        // With a file inside, removing the folder has to take its content too.
        writeFile(path + L"file", "x");
    }
    EXPECT_FALSE(VqFileSystem::exists(path));
}

TEST_F(Files, AMarkIsLostWhenAnotherHoldsItOrARemovalTookWhatItNames) {
    enum class Meanwhile { Nothing, RemovedBeforeOpening, RemovedAndMadeAgain, MarkedByAnother };
    const struct {
        Meanwhile meanwhile;
        bool lost;
    } cases[] = {{Meanwhile::Nothing, false},
                 {Meanwhile::RemovedBeforeOpening, true},
                 {Meanwhile::RemovedAndMadeAgain, true},
                 {Meanwhile::MarkedByAnother, true}};
    const fs::path made = folder / "made";
    const auto open = [&] { return ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
    for (const auto& [meanwhile, lost] : cases) {
        fs::create_directory(made);
        std::optional<InUseMark> another;
        // This mark has its own open of the folder and is held until the round ends.
        if (meanwhile == Meanwhile::MarkedByAnother)
            another.emplace(open(), made);
        if (meanwhile == Meanwhile::RemovedBeforeOpening)
            fs::remove(made);
        // The order around this open is what sets the cases apart. Removed before it, the folder
        // cannot be opened and the descriptor is -1. Removed and made again after it, the
        // descriptor still refers to the old folder while the name leads to a new one, so finding
        // that the name exists is not enough.
        const int descriptor = open();
        if (meanwhile == Meanwhile::RemovedAndMadeAgain) {
            fs::remove(made);
            fs::create_directory(made);
        }

        const InUseMark mark(descriptor, made);
        EXPECT_EQ(mark.lostToRemoval(), lost) << static_cast<int>(meanwhile);
        // Clears the name for the next round; where the folder is gone already, this does nothing.
        fs::remove(made);
    }
}

// Through a link too, as both opens reach the same file; and a replaced or removed file is no longer named.
TEST_F(Files, ALockHoldsAgainstEveryOtherOpenOfTheFileUntilItIsLiftedOrClosed) {
    writeFile(folder / "a", "0123456789");
    fs::create_symlink(folder / "a", folder / "link");
    VqMemoryMapFile holder(wide("a"));
    VqMemoryMapFile other(wide("link"));
    // A lock needs an open file.
    EXPECT_FALSE(holder.lockAgainstOthers());
    ASSERT_TRUE(holder.createFileHandle() && other.createFileHandleOnlyRead());
    ASSERT_TRUE(holder.lockAgainstOthers());
    EXPECT_TRUE(holder.lockAgainstOthers()); // held already
    // Both objects live in one process, so the lock has to belong to the open rather than to the
    // process.
    EXPECT_FALSE(other.lockAgainstOthers());
    holder.unlock();
    ASSERT_TRUE(other.lockAgainstOthers());
    EXPECT_FALSE(holder.lockAgainstOthers());
    other.closeFileHandle();
    EXPECT_TRUE(holder.lockAgainstOthers());

    EXPECT_TRUE(holder.isStillNamed());
    writeFile(folder / "b", "new");
    fs::rename(folder / "b", folder / "a");
    // The handle still refers to the old file, whose name now leads to another one.
    EXPECT_FALSE(holder.isStillNamed());
    // Opening again through the link reaches the new file, until its removal leaves the link
    // dangling.
    ASSERT_TRUE(other.createFileHandleOnlyRead());
    EXPECT_TRUE(other.isStillNamed());
    fs::remove(folder / "a");
    EXPECT_FALSE(other.isStillNamed());
}

/// Makes `folder` the system's temporary folder while it lives.
class SystemTemporaryFolder {
public:
    explicit SystemTemporaryFolder(const fs::path& folder) {
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* value = std::getenv("TMPDIR"))
            m_former = value;
        ::setenv("TMPDIR", folder.c_str(), true);
    }
    // A variable that was not set is removed again rather than left empty.
    ~SystemTemporaryFolder() { m_former ? ::setenv("TMPDIR", m_former->c_str(), true) : ::unsetenv("TMPDIR"); }
    SystemTemporaryFolder(const SystemTemporaryFolder&) = delete;
    SystemTemporaryFolder& operator=(const SystemTemporaryFolder&) = delete;

private:
    std::optional<std::string> m_former;
};

/// Names that follow the pattern of `start` and one more. Only the first may go: the others are too short, too long,
/// hold a character that is no letter or digit, or stand for another target or owner.
struct AbandonedNames {
    // The length must be at least 1, as one less is computed unsigned. With 16, the shorter name
    // has 15 letters and the longer 17, while the one with a dash has 16 characters, so only the
    // dash rules it out. Different fill letters keep the link and the other kind from clashing
    // with the abandoned name.
    AbandonedNames(const std::string& start, const std::string& otherStart, std::size_t tailLength)
        : abandoned(start + std::string(tailLength, 'Q')), shorter(start + std::string(tailLength - 1, 'Q')),
          longer(start + std::string(tailLength + 1, 'Q')), withDash(start + std::string(tailLength - 1, 'Q') + '-'),
          otherOwners(otherStart + std::string(tailLength, 'Q')), link(start + std::string(tailLength, 'L')),
          otherKind(start + std::string(tailLength, 'K')) {}

    std::string abandoned, shorter, longer, withDash, otherOwners;
    std::string link;      ///< A link to something outside, which stays and keeps what it holds.
    std::string otherKind; ///< A folder where files are looked for, or the other way round.
};

TEST_F(Files, RemovingAbandonedStagedFilesTakesOnlyUnheldOnesOfTheTarget) {
    writeFile(folder / "a.scan", "old");
    writeFile(folder / "a.scan.orig", "backup");
    writeFile(folder / "outside", "kept");
    std::string otherStart;
    {
        // This target's name begins with that of a.scan, so matching by prefix alone would take
        // its staged files too. Only the start of the name is kept; the object ends with the
        // block.
        const StagedFile other(wide("a.scan.orig"));
        otherStart = VqFileSystem::toNative(other.path()).filename().string();
    }
    // Has to equal the length of the varying end of a staged name, or the starts cut off below
    // would be wrong.
    constexpr std::size_t tailLength = 16;
    StagedFile live(wide("a.scan"));
    ASSERT_TRUE(live.isOpen());
    const std::string liveName = VqFileSystem::toNative(live.path()).filename();
    const AbandonedNames names(liveName.substr(0, liveName.size() - tailLength),
                               otherStart.substr(0, otherStart.size() - tailLength), tailLength);
    for (const std::string& name : {names.abandoned, names.shorter, names.longer, names.withDash, names.otherOwners})
        writeFile(folder / name, "staged");
    fs::create_symlink(folder / "outside", folder / names.link);
    fs::create_directory(folder / names.otherKind);

    StagedFile::removeAbandoned(wide("a.scan"));
    EXPECT_FALSE(fs::exists(folder / names.abandoned));
    // Looks at the entry itself; plain exists would follow the link and report on its target.
    for (const std::string& name : {names.shorter, names.longer, names.withDash, names.otherOwners, names.link,
                                    names.otherKind, liveName, std::string("a.scan.orig")})
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / name))) << name;
    EXPECT_EQ(readFile(folder / "outside"), "kept");
    // The held file is still usable after the clean-up and can be committed.
    ASSERT_TRUE(live.file().append("new", 3) && live.commit());
    EXPECT_EQ(readFile(folder / "a.scan"), "new");
}

TEST_F(Files, RemovingAbandonedTemporaryFoldersTakesOnlyUnheldOnesOfTheOwner) {
    const fs::path temp = folder / "temp";
    fs::create_directory(temp);
    fs::create_directory(folder / "outside");
    writeFile(folder / "outside" / "file", "kept");
    // Has to come before the temporary folders are made, and outlives the live one, as locals are
    // destroyed in reverse order.
    const SystemTemporaryFolder changed(temp);

    const auto startOf = [](const TemporaryFolder& made) {
        // The path ends in a slash, so the last named part is the filename of its parent path.
        const std::string name = VqFileSystem::toNative(made.path()).parent_path().filename();
        return name.substr(0, name.size() - VqFileSystem::tempDirectoryTailLength);
    };
    // The folder for the other owner is gone after this statement; just the start of its name is
    // needed.
    const std::string otherStart = startOf(TemporaryFolder(L"a\\b", wide("b.scan")));
    const TemporaryFolder live(L"a\\b", wide("a.scan"));
    ASSERT_TRUE(live.exists());
    writeFile(live.path() + L"a_0.temp07", "x");
    const AbandonedNames names(startOf(live), otherStart, VqFileSystem::tempDirectoryTailLength);
    for (const std::string& name : {names.abandoned, names.shorter, names.longer, names.withDash, names.otherOwners})
        fs::create_directory(temp / name);
    writeFile(temp / names.abandoned / "a_0.temp07", "x");
    // Removing the abandoned folder must delete this link without touching the file it leads to.
    fs::create_symlink(folder / "outside" / "file", temp / names.abandoned / "link");
    fs::create_directory_symlink(folder / "outside", temp / names.link);
    writeFile(temp / names.otherKind, "x");

    TemporaryFolder::removeAbandoned(L"a\\b", wide("a.scan"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / names.abandoned)));
    for (const std::string& name :
         {names.shorter, names.longer, names.withDash, names.otherOwners, names.link, names.otherKind})
        EXPECT_TRUE(fs::exists(fs::symlink_status(temp / name))) << name;
    EXPECT_TRUE(VqFileSystem::exists(live.path() + L"a_0.temp07"));
    EXPECT_EQ(readFile(folder / "outside" / "file"), "kept");
}

} // namespace
} // namespace Calvenor::Vistrane::Foundation
