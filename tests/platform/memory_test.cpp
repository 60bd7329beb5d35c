/*
 * Checks who owns memory and when it is freed or brought in. Objects that count their own
 * destruction show when the shared pointer deletes, also when two threads let go at once. Further
 * tests cover the growth of the buffer, the allocation functions that the built library exports,
 * and the populating of pages, which is observed by asking the system which pages are resident.
 */
#include <vistrane/platform/memory/buffer.h>
#include <vistrane/platform/memory/populate_pages.h>
#include <vistrane/platform/memory/shared_ptr.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace Calvenor::Vistrane::Foundation;

struct Link {
    VqSharedPtr<Link> next;
};

struct Padding {
    double value = 0;
};

/// Neither base has a virtual destructor, and `Link` does not lie at the object's start.
struct Counted : Padding, Link {
    explicit Counted(std::atomic<int>& deaths) : deaths(deaths) {}
    ~Counted() { ++deaths; }
    std::atomic<int>& deaths;
};

TEST(SharedPtr, LastHolderDeletesTheObjectAsItWasMade) {
    std::atomic<int> deaths = 0;
    VqSharedPtr<Link> holders[2] = {makeShared<Counted>(deaths)};
    copyVqSharedPtrRange(holders, holders + 1, holders + 1);
    // Assigning a holder to itself must neither release the object nor count it twice.
    holders[0] = *&holders[0];
    EXPECT_EQ(holders[0].getRefCount(), 2U);
    holders[0].reset();
    EXPECT_EQ(deaths, 0);
    destroyVqSharedPtrRange(holders, holders + 2);
    EXPECT_EQ(deaths, 1);
}

TEST(SharedPtr, MayBeAssignedFromWhatTheOldObjectOwns) {
    std::atomic<int> deaths = 0;
    VqSharedPtr<Link> head = makeShared<Counted>(deaths);
    head->next = makeShared<Counted>(deaths);
    // The source of this assignment lives inside the object that the assignment releases. The new
    // object must be taken over before the old one goes, or it would die along with the old one's
    // `next`. Afterwards `head` is its only holder, hence the count of 1.
    head = head->next;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(head.getRefCount(), 1U);
}

TEST(SharedPtr, AssigningABorrowerOfTheSameObjectHandsTheObjectOver) {
    std::atomic<int> deaths = 0;
    VqSharedPtr<Counted> holder = makeShared<Counted>(deaths);
    const std::unique_ptr<Counted> heir(holder.get());
    // A null second argument makes a pointer that does not own its object. Though `holder` was the
    // last owner, it must give the object up without deleting it, since the address it receives is
    // the same. `heir` deletes it at the end of the test.
    holder = VqSharedPtr<Counted>(heir.get(), nullptr);
    EXPECT_EQ(holder.get(), heir.get());
    holder.reset();
    EXPECT_EQ(deaths, 0);
}

TEST(SharedPtrThreads, ReleasesThatRaceDeleteExactlyOnce) {
    constexpr int objects = 5000;
    std::atomic<int> deaths = 0;
    std::vector<VqSharedPtr<Counted>> mine;
    for (int i = 0; i < objects; ++i)
        mine.push_back(makeShared<Counted>(deaths));
    std::latch start(2);
    // The copy is made before the thread starts, so each object has two holders. The latch lets
    // both sides go together, and the two releases of each object then race.
    std::thread other([theirs = mine, &start]() mutable {
        start.arrive_and_wait();
        theirs.clear();
    });
    start.arrive_and_wait();
    mine.clear();
    other.join();
    EXPECT_EQ(deaths, objects);
}

TEST(Buffer, AppendsItsOwnElementsAndRefusesSizesBeyond32Bits) {
    VqBuffer<int> buffer{7};
    // The argument refers into the buffer's own storage, so when an append has to grow, the value
    // must be read before the old storage is freed.
    for (int i = 0; i < 40; ++i)
        buffer.append(buffer[0]);
    // Cut to 32 bits this size would be 0 and seem to succeed. It must throw instead and leave the
    // 41 elements untouched.
    EXPECT_THROW(buffer.reserve(std::size_t{1} << 32), std::bad_alloc);
    EXPECT_EQ(std::ranges::count(buffer, 7), 41);
}

/// The names that the library's dynamic symbol table defines, as `nm -D` lists them.
std::vector<std::string> exportedNames() {
    // LIBRARY_FILE is a string literal that is joined into the command at compile time. If popen
    // fails, the pointer is null, pclose is not called and the list stays empty.
    const std::unique_ptr<FILE, int (*)(FILE*)> listing(popen("nm -D --defined-only '" LIBRARY_FILE "'", "r"), pclose);
    std::vector<std::string> names;
    char line[4096];
    while (listing && std::fgets(line, sizeof line, listing.get())) {
        std::string name = line;
        // The name follows the last space of the line. Without a space, find_last_of gives npos,
        // and npos + 1 wraps to 0, so nothing is cut.
        name.erase(0, name.find_last_of(' ') + 1);
        name.erase(name.find_last_not_of('\n') + 1);
        names.push_back(name);
    }
    return names;
}

TEST(Library, DefinesNoAllocationFunctionForTheHost) {
    const std::vector<std::string> names = exportedNames();
    // This comes first because an empty list would pass the checks below without proving anything.
    EXPECT_THAT(names, testing::Contains(testing::HasSubstr("XoGeAllocArray"))) << "nm listed nothing useful";
    // These are the mangled beginnings of operator new, new[], delete and delete[]. If the library
    // exported them, the host's own allocations could be bound to them.
    for (const char* prefix : {"_Znw", "_Zna", "_Zdl", "_Zda"})
        EXPECT_THAT(names, testing::Not(testing::Contains(testing::StartsWith(prefix))));
}

/// Fresh anonymous memory, which has no page until one is touched or populated.
class FreshPages {
public:
    explicit FreshPages(std::size_t count)
        : m_size(count * pageSize), m_memory(static_cast<std::byte*>(::mmap(nullptr, m_size, PROT_READ | PROT_WRITE,
                                                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
        ::madvise(m_memory, m_size, MADV_NOHUGEPAGE); // Or a system that prefers larger pages brings in neighbours.
    }
    ~FreshPages() { ::munmap(m_memory, m_size); }

    std::byte* data() const { return m_memory; }

    /// For each page, whether it is in memory, without touching it.
    std::vector<bool> resident() const {
        std::vector<unsigned char> flags(m_size / pageSize);
        EXPECT_EQ(::mincore(m_memory, m_size, flags.data()), 0);
        std::vector<bool> pages;
        // Only the lowest bit of each byte says whether the page is resident; the other bits are
        // reserved.
        for (const unsigned char flag : flags)
            pages.push_back(flag & 1);
        return pages;
    }

    static inline const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

private:
    // Must be declared before m_memory, whose initialiser uses it.
    std::size_t m_size;
    std::byte* m_memory;
};

/// Whether the system itself brings in pages ahead of their writes, asked directly.
bool systemPopulatesPages() {
#ifdef MADV_POPULATE_WRITE
    const FreshPages probe(1);
    // The macro shows only that the headers know the request. The running kernel can still refuse
    // it, so it is tried on a page.
    return ::madvise(probe.data(), FreshPages::pageSize, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

TEST(PopulatePages, BringsInTheWholePagesWithinTheRangeAndNoOther) {
    const std::size_t page = FreshPages::pageSize;
    const bool populates = systemPopulatesPages();
    const std::vector<bool> none(6, false);
    struct Case {
        std::size_t offset, byteCount;
        std::vector<bool> expected;
    };
    for (const auto& [offset, byteCount, expected] : std::vector<Case>{
             {0, 6 * page, {true, true, true, true, true, true}},
             {page + 1, 4 * page - 2, {false, false, true, true, false, false}},
             {page / 2, 2 * page, {false, true, false, false, false, false}},
             {page + 1, page, none},
             {3 * page, 0, none},
         }) {
        const FreshPages memory(6);
        ASSERT_EQ(memory.resident(), none) << "the system hands over pages unasked";
        const bool holdsAWholePage = expected != none;
        // A range without a whole page leaves nothing to do, which counts as success even where
        // the system cannot populate.
        EXPECT_EQ(populatePages(memory.data() + offset, byteCount), populates || !holdsAWholePage);
        EXPECT_EQ(memory.resident(), populates ? expected : none) << "from " << offset << ", " << byteCount << " bytes";
        // Reading touches every page, so this must come after the residency check. It shows that
        // populating left the contents zero.
        EXPECT_EQ(std::count(memory.data(), memory.data() + 6 * page, std::byte{0}), 6 * page);
    }
}

} // namespace
