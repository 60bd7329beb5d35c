#include <vistrane/platform/memory/buffer.h>
#include <vistrane/platform/memory/shared_ptr.h>

#include <gmock/gmock.h>

#include <cstdio>
#include <latch>
#include <memory>
#include <string>
#include <thread>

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
    head = head->next;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(head.getRefCount(), 1U);
}

TEST(SharedPtr, AssigningABorrowerOfTheSameObjectHandsTheObjectOver) {
    std::atomic<int> deaths = 0;
    VqSharedPtr<Counted> holder = makeShared<Counted>(deaths);
    const std::unique_ptr<Counted> heir(holder.get());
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
    for (int i = 0; i < 40; ++i)
        buffer.append(buffer[0]);
    EXPECT_THROW(buffer.reserve(std::size_t{1} << 32), std::bad_alloc);
    EXPECT_EQ(std::ranges::count(buffer, 7), 41);
}

/// The names that the library's dynamic symbol table defines, as `nm -D` lists them.
std::vector<std::string> exportedNames() {
    const std::unique_ptr<FILE, int (*)(FILE*)> listing(popen("nm -D --defined-only '" LIBRARY_FILE "'", "r"), pclose);
    std::vector<std::string> names;
    char line[4096];
    while (listing && std::fgets(line, sizeof line, listing.get())) {
        std::string name = line;
        name.erase(0, name.find_last_of(' ') + 1);
        name.erase(name.find_last_not_of('\n') + 1);
        names.push_back(name);
    }
    return names;
}

TEST(Library, DefinesNoAllocationFunctionForTheHost) {
    const std::vector<std::string> names = exportedNames();
    EXPECT_THAT(names, testing::Contains(testing::HasSubstr("XoGeAllocArray"))) << "nm listed nothing useful";
    for (const char* prefix : {"_Znw", "_Zna", "_Zdl", "_Zda"})
        EXPECT_THAT(names, testing::Not(testing::Contains(testing::StartsWith(prefix))));
}

} // namespace
