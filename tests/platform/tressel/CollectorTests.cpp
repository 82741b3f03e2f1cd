#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/tressel/Collector.h"
#include "platform/tressel/GCHandle.h"
#include "tests/platform/tressel/TestClasses.h"

using namespace tressel;
using namespace tests;

namespace
{
class CollectorTests : public TresselTest
{
protected:
    void SetUp() override
    {
        TresselTest::SetUp();
        Holder::s_Finalized = 0;
        Holder::s_RecordsFreed = 0;
    }
};

// Objects are made and inspected on attached helper threads only, so the main
// thread's stack never holds them and the conservative scan cannot keep them.
GCHandle MakeHolder(bool weak, bool dispose = false, bool suppress = false)
{
    GCHandle handle = 0;
    RunAttached([&] {
        Holder* holder = static_cast<Holder*>(NewObject(ClassOf<Holder>()));
        // A suppressed holder is never finalized, so it owns no record to free.
        holder->record = suppress ? nullptr : new NativeRecord{5};
        if (dispose)
        {
            Object* exception = nullptr;
            InvokeMethod(FindMethod(ClassOf<Holder>(), "Dispose", 0).method, holder, nullptr, &exception);
        }
        if (suppress)
            SuppressFinalize(holder);
        handle = weak ? NewWeakGCHandle(holder) : NewGCHandle(holder);
    });
    return handle;
}

bool TargetIsAlive(GCHandle handle)
{
    bool alive = false;
    RunAttached([&] { alive = GCHandleTarget(handle) != nullptr; });
    return alive;
}

// Zeroes the stack below the caller, where earlier calls (the collector's own
// marking included) may have left copies of object addresses.
__attribute__((noinline)) void ClearStack()
{
    char area[64 * 1024];
    std::memset(area, 0, sizeof(area));
    asm volatile("" : : "r"(area) : "memory");
}

void FullCollection()
{
    for (int i = 0; i < 3; ++i)
    {
        ClearStack();
        CollectGarbage();
    }
    ClearStack();
}

std::vector<Object*> g_Reported;
int g_Batches = 0;

void Collect(Object** objects, int32_t count, void*)
{
    ++g_Batches;
    g_Reported.insert(g_Reported.end(), objects, objects + count);
}
} // namespace

TEST_F(CollectorTests, StrongHandleKeepsObjectAliveAndWeakHandleClears)
{
    GCHandle strong = 0;
    GCHandle weak = 0;
    RunAttached([&] {
        Animal* animal = static_cast<Animal*>(NewObject(ClassOf<Animal>()));
        animal->name = NewString("kept"); // reachable only through the object
        animal->friendAnimal = static_cast<Animal*>(NewObject(ClassOf<Dog>()));
        strong = NewGCHandle(animal);
        weak = NewWeakGCHandle(animal);
    });
    FullCollection();
    ASSERT_TRUE(TargetIsAlive(weak));
    RunAttached([&] {
        Animal* animal = static_cast<Animal*>(GCHandleTarget(strong));
        ASSERT_NE(animal, nullptr);
        EXPECT_EQ(GCHandleTarget(weak), animal);
        EXPECT_EQ(StringToUtf8(animal->name), "kept");
        EXPECT_EQ(animal->friendAnimal->klass, ClassOf<Dog>());
        // Allocation churn would reuse the memory of anything wrongly freed.
        for (int i = 0; i < 20000; ++i)
            NewString("churn churn churn churn");
        EXPECT_EQ(StringToUtf8(animal->name), "kept");
    });

    FreeGCHandle(strong);
    FreeGCHandle(strong); // a second free does nothing
    EXPECT_EQ(GCHandleTarget(strong), nullptr);
    FullCollection();
    EXPECT_FALSE(TargetIsAlive(weak));
    FreeGCHandle(weak);
    EXPECT_EQ(GCHandleTarget(0), nullptr);
    EXPECT_EQ(NewGCHandle(nullptr), 0u);
    EXPECT_EQ(GCHandleTarget(0xFFFFFFFC | 1), nullptr); // never handed out
}

TEST_F(CollectorTests, HandleSlotsAreReused)
{
    int32_t before = GCHandleCount();
    GCHandle first = 0;
    RunAttached([&] { first = NewGCHandle(NewObject(ClassOf<Animal>())); });
    EXPECT_EQ(GCHandleCount(), before + 1);
    FreeGCHandle(first);
    GCHandle second = 0;
    RunAttached([&] { second = NewGCHandle(NewObject(ClassOf<Animal>())); });
    EXPECT_EQ(second, first);
    FreeGCHandle(second);
    EXPECT_EQ(GCHandleCount(), before);
}

TEST_F(CollectorTests, FinalizerRunsOnceAndFreesTheRecordOnce)
{
    GCHandle weak = MakeHolder(true);
    FullCollection();
    EXPECT_FALSE(TargetIsAlive(weak));
    EXPECT_EQ(Holder::s_Finalized, 1);
    EXPECT_EQ(Holder::s_RecordsFreed, 1);
    FullCollection();
    EXPECT_EQ(Holder::s_Finalized, 1);
    FreeGCHandle(weak);
}

TEST_F(CollectorTests, DisposeBeforeFinalizerReleasesOnlyOnce)
{
    GCHandle weak = MakeHolder(true, true);
    EXPECT_EQ(Holder::s_RecordsFreed, 1);
    FullCollection();
    EXPECT_EQ(Holder::s_Finalized, 1);
    EXPECT_EQ(Holder::s_RecordsFreed, 1);
    FreeGCHandle(weak);
}

TEST_F(CollectorTests, StrongHandleDelaysFinalizationAndSuppressStopsIt)
{
    GCHandle strong = MakeHolder(false);
    FullCollection();
    EXPECT_EQ(Holder::s_Finalized, 0);
    FreeGCHandle(strong);
    FullCollection();
    EXPECT_EQ(Holder::s_Finalized, 1);

    GCHandle suppressed = MakeHolder(true, false, true);
    FullCollection();
    EXPECT_FALSE(TargetIsAlive(suppressed));
    EXPECT_EQ(Holder::s_Finalized, 1);
    FreeGCHandle(suppressed);
}

TEST_F(CollectorTests, LivenessScanFollowsFieldsArraysAndStatics)
{
    Animal* first = static_cast<Animal*>(NewObject(ClassOf<Animal>()));
    Dog* second = static_cast<Dog*>(NewObject(ClassOf<Dog>()));
    Dog* inList = static_cast<Dog*>(NewObject(ClassOf<Dog>()));
    Dog* unreached = static_cast<Dog*>(NewObject(ClassOf<Dog>()));
    Dog* favourite = static_cast<Dog*>(NewObject(ClassOf<Dog>()));
    first->friendAnimal = second;
    second->friendAnimal = first; // a cycle
    List<Animal*>* list = static_cast<List<Animal*>*>(NewObject(ClassOf<List<Animal*>>()));
    list->items = NewArrayOf<Animal*>(ClassOf<Animal>(), 3);
    list->items->Items()[0] = inList;
    list->items->Items()[1] = first;
    list->size = 2;

    g_Reported.clear();
    g_Batches = 0;
    LivenessState* state = LivenessBegin(ClassOf<Dog>(), 1, &Collect, nullptr, nullptr, nullptr);
    LivenessFromRoot(list, state);
    LivenessFromRoot(first, state); // already seen: reported once
    Animal::s_Favourite = favourite;
    LivenessFromStatics(state);
    LivenessEnd(state);
    Animal::s_Favourite = nullptr;

    std::sort(g_Reported.begin(), g_Reported.end());
    std::vector<Object*> expected{second, inList, favourite};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(g_Reported, expected);
    EXPECT_EQ(g_Batches, 3); // a buffer of one object reports each one
    EXPECT_EQ(std::find(g_Reported.begin(), g_Reported.end(), unreached), g_Reported.end());
}

// A caller marks from what each walk found before it walks again or ends the scan: a roomy
// buffer is reported at the end of every walk, not only when it is full or the scan ends.
TEST_F(CollectorTests, LivenessWalksReportWhatTheyFoundBeforeReturning)
{
    Dog* reached = static_cast<Dog*>(NewObject(ClassOf<Dog>()));
    Dog* favourite = static_cast<Dog*>(NewObject(ClassOf<Dog>()));
    g_Reported.clear();
    g_Batches = 0;
    LivenessState* state = LivenessBegin(ClassOf<Dog>(), 100, &Collect, nullptr, nullptr, nullptr);
    LivenessFromRoot(reached, state);
    EXPECT_EQ(g_Reported, std::vector<Object*>{reached});
    Animal::s_Favourite = favourite;
    LivenessFromStatics(state);
    Animal::s_Favourite = nullptr;
    EXPECT_EQ(g_Reported, (std::vector<Object*>{reached, favourite}));
    LivenessEnd(state);
    EXPECT_EQ(g_Batches, 2);
}

namespace
{
// Referenced only from the program's static data.
Object* g_OnlyInProgramData = nullptr;

// The resident kilobytes of a library's writable mappings, or -1 when none is mapped.
long ResidentWritableKilobytes(const char* library)
{
    FILE* file = fopen("/proc/self/smaps", "r");
    if (file == nullptr)
        return -1;
    char line[4096];
    bool inside = false;
    long total = -1;
    while (fgets(line, sizeof(line), file) != nullptr)
    {
        const char* dash = strchr(line, '-');
        const char* space = strchr(line, ' ');
        if (dash != nullptr && space != nullptr && dash < space)
        {
            inside = strstr(line, library) != nullptr && strstr(line, " rw-p ") != nullptr;
            if (inside && total < 0)
                total = 0;
        }
        else if (inside && strncmp(line, "Rss:", 4) == 0)
            total += strtol(line + 4, nullptr, 10);
    }
    fclose(file);
    return total;
}
} // namespace

TEST_F(CollectorTests, StaticDataOfTheProgramIsScannedAndOfSystemLibrariesIsNot)
{
    GCHandle weak = 0;
    RunAttached([&] {
        g_OnlyInProgramData = NewObject(ClassOf<Animal>());
        weak = NewWeakGCHandle(g_OnlyInProgramData);
    });
    // A system library with 15 MB of tables in its data section, which nothing here reads.
    void* library = dlopen("libcodec2.so.1.0", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << "the collector test needs libcodec2 (Debian libcodec2-1.0): " << dlerror();
    FullCollection();
    EXPECT_TRUE(TargetIsAlive(weak));
    const long resident = ResidentWritableKilobytes("libcodec2.so");
    EXPECT_GE(resident, 0);
    EXPECT_LT(resident, 1024);
    dlclose(library);
    g_OnlyInProgramData = nullptr;
    FullCollection();
    EXPECT_FALSE(TargetIsAlive(weak));
    FreeGCHandle(weak);
}
