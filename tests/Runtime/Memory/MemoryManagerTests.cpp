/*
 * Exercises the memory manager through its free functions (allocate, reallocate, free by label)
 * and checks the outcome by asking the allocators themselves. A label picks the allocator for a
 * new block, while a free or reallocate has to reach whichever allocator owns the pointer, so many
 * tests allocate under one label and release under another. The manager is a single shared
 * instance, so tests compare usage counters with a value taken beforehand and give back what they
 * allocate. Temporary memory, label 79, depends on the calling thread having been attached, which
 * is why several tests run part of their work on a second thread. The shutdown case ends the
 * manager for good and therefore runs in a child process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MovraDefaultAllocator.h"
#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/TLSAllocator.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"

using MemoryTestSupport::MemoryTest;

namespace
{
MemoryManager& Manager()
{
    return MemoryManager::GetInstance();
}

// Gives "none" for a label without an allocator, so a failed string comparison prints a readable
// name instead of handling a null pointer.
const char* AllocatorName(MemoryLabel label)
{
    BaseAllocator* allocator = Manager().AllocatorForLabel(label);
    return allocator ? allocator->GetName() : "none";
}
}

TEST(MemoryLabel, NamesAndConstants)
{
    // The result is dropped: the call makes sure the manager exists before any name is asked for.
    MemoryManager::GetInstance();
    EXPECT_STREQ(GetMemoryLabelName(0), "Default");
    EXPECT_STREQ(GetMemoryLabelName(2), "NewDelete");
    EXPECT_STREQ(GetMemoryLabelName(40), "BaseObject");
    EXPECT_STREQ(GetMemoryLabelName(45), "TempOverflow");
    EXPECT_STREQ(GetMemoryLabelName(65), "TypeTree");
    EXPECT_STREQ(GetMemoryLabelName(79), "TempAlloc");
    EXPECT_STREQ(GetMemoryLabelName(86), "WinRTTLS");
    // 86 still has a name of its own. From 87 on, the numbers tried here share one name, however
    // large they are.
    EXPECT_STREQ(GetMemoryLabelName(87), "Custom");
    EXPECT_STREQ(GetMemoryLabelName(1000), "Custom");
    // The tests below pass labels as bare numbers, so a renumbered constant has to fail here
    // first.
    EXPECT_EQ(MEMORY_LABEL_NEW_DELETE, 2);
    EXPECT_EQ(MEMORY_LABEL_GAMEOBJECT, 40);
    EXPECT_EQ(MEMORY_LABEL_STRING, 56);
    EXPECT_EQ(MEMORY_LABEL_FALLBACK, 57);
    EXPECT_EQ(MEMORY_LABEL_TYPETREE, 65);
    EXPECT_EQ(MEMORY_LABEL_TEMP_THREAD, 79);
}

TEST_F(MemoryTest, LabelsRouteToTheirAllocators)
{
    ASSERT_TRUE(Manager().IsActive());
    ASSERT_EQ(Manager().GetAllocatorCount(), 5);
    // The order counts as well as the names, since allocators are fetched by index. The fallback
    // and the per-thread allocator are not among the five and have to be reached through their own
    // getters.
    const char* expected[] = {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(Manager().GetAllocator(i)->GetName(), expected[i]);

    // Lists just the exceptions. A label missing from this map must route to ALLOC_DEFAULT: 12,
    // for example, sits between two graphics labels and is still a default one. Giving a label its
    // own allocator means adding it here.
    std::map<MemoryLabel, std::string> special = {
        {2, "IOS new_delete"}, {7, "ALLOC_GFX"},       {8, "ALLOC_GFX"},        {9, "ALLOC_GFX"},
        {10, "ALLOC_GFX"},     {11, "ALLOC_GFX"},      {13, "ALLOC_GFX"},       {40, "ALLOC_GAMEOBJECT"},
        {48, "ALLOC_PROFILER"}, {49, "ALLOC_PROFILER"}, {50, "ALLOC_PROFILER"}, {57, "ALLOC_FALLBACK"},
        {79, "ALLOC_TEMP_THREAD"},
    };
    for (MemoryLabel label = 0; label < kMemoryLabelCount; ++label)
    {
        auto found = special.find(label);
        EXPECT_STREQ(AllocatorName(label), found != special.end() ? found->second.c_str() : "ALLOC_DEFAULT")
            << "label " << label;
    }
    // Past the built-in range there is no allocator until one is registered. The custom label test
    // registers 120, so these probes stay clear of that number.
    EXPECT_EQ(Manager().AllocatorForLabel(87), nullptr);
    EXPECT_EQ(Manager().AllocatorForLabel(500), nullptr);
}

TEST_F(MemoryTest, AlignmentIsRaisedToMultipleOf16)
{
    EXPECT_EQ(MemoryManager::RaiseAlignment(1), 16);
    EXPECT_EQ(MemoryManager::RaiseAlignment(8), 16);
    EXPECT_EQ(MemoryManager::RaiseAlignment(16), 16);
    // Values are rounded up to the next multiple of 16, so 17 and 24 both give 32 while 16 stays
    // as it is.
    EXPECT_EQ(MemoryManager::RaiseAlignment(17), 32);
    EXPECT_EQ(MemoryManager::RaiseAlignment(24), 32);
    // Zero is passed through unrounded, because it means that no alignment was requested. A
    // negative value is not treated that way and gives 16.
    EXPECT_EQ(MemoryManager::RaiseAlignment(0), 0);
    EXPECT_EQ(MemoryManager::RaiseAlignment(-4), 16);
    // One label for each kind of route: default, new/delete, graphics, game object, fallback and
    // thread stack.
    for (MemoryLabel label : {0, 2, 13, 40, 57, 79})
    {
        for (int alignment : {0, 8, 24, 64, 128})
        {
            void* block = AllocateWithLabel(40, alignment, label, 0, __FILE__, __LINE__);
            ASSERT_NE(block, nullptr);
            // The address is checked against the raised value, not the requested one: a request
            // for 24 must land on a multiple of 32, and a request for 8 on a multiple of 16.
            size_t expected = static_cast<size_t>(MemoryManager::RaiseAlignment(alignment));
            // No alignment asked: the allocator's own, at least the platform's fundamental one.
            if (expected == 0)
                expected = alignof(std::max_align_t);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % expected, 0u) << label << " " << alignment;
            FreeWithLabel(block, label);
        }
    }
}

TEST_F(MemoryTest, OperatorNewUsesNewDeleteLabel)
{
    // The cast is unchecked, so it holds only while label 2 routes to this allocator type, which
    // the routing test pins down.
    IphoneNewLabelAllocator* newDelete = static_cast<IphoneNewLabelAllocator*>(Manager().AllocatorForLabel(2));
    void* empty = operator new(0);
    EXPECT_TRUE(newDelete->Contains(empty));
    // A zero-sized throwing new is recorded as a 4-byte block, while the nothrow form below keeps
    // the size 0. Both must still return a block that can be deleted.
    EXPECT_EQ(newDelete->BlockSize(empty), 4u);
    operator delete(empty);
    // The freed pointer serves only as an address to look up; nothing reads through it.
    EXPECT_FALSE(newDelete->Contains(empty));
    void* quiet = operator new(0, std::nothrow);
    EXPECT_EQ(newDelete->BlockSize(quiet), 0u);
    operator delete(quiet, std::nothrow);
    int* array = new int[10];
    EXPECT_TRUE(newDelete->Contains(array));
    delete[] array;
    // Deleting null must do nothing, as the language requires.
    operator delete(nullptr);
    // Its counters never move.
    EXPECT_EQ(newDelete->UsedBytes(), 0u);
    EXPECT_EQ(newDelete->ReservedBytes(), 0u);
}

// A free under the global operators' label takes that allocator's block at once and hands
// any other block to its owner; a block of that allocator freed under another label is found too.
TEST_F(MemoryTest, FreesAcrossTheNewDeleteLabelReachTheOwner)
{
    IphoneNewLabelAllocator* newDelete = static_cast<IphoneNewLabelAllocator*>(Manager().AllocatorForLabel(2));
    BaseAllocator* general = Manager().AllocatorForLabel(0);
    // Three blocks for three routes: allocated and freed under 2, allocated under 0 and freed
    // under 2, allocated under 2 and freed under 0.
    void* ours = AllocateWithLabel(48, 16, 2, 0, __FILE__, __LINE__);
    void* theirs = AllocateWithLabel(48, 16, 0, 0, __FILE__, __LINE__);
    void* crossing = AllocateWithLabel(48, 16, 2, 0, __FILE__, __LINE__);
    // Asserted rather than expected, because the frees below prove nothing if a block started out
    // in the wrong allocator.
    ASSERT_TRUE(newDelete->Contains(ours) && general->Contains(theirs) && newDelete->Contains(crossing));
    FreeWithLabel(ours, 2);
    FreeWithLabel(theirs, 2);
    FreeWithLabel(crossing, 0);
    EXPECT_FALSE(newDelete->Contains(ours));
    EXPECT_FALSE(general->Contains(theirs));
    EXPECT_FALSE(newDelete->Contains(crossing));
    // Its own free says whether the block was its own.
    void* block = newDelete->Allocate(8, 8);
    // The first call releases the block and the second finds it gone, so a repeated free is
    // answered with false. A foreign address and null get the same answer.
    EXPECT_TRUE(newDelete->TryDeallocate(block));
    EXPECT_FALSE(newDelete->TryDeallocate(block));
    int onStack = 0;
    EXPECT_FALSE(newDelete->TryDeallocate(&onStack));
    EXPECT_FALSE(newDelete->TryDeallocate(nullptr));
}

TEST_F(MemoryTest, TempAllocUsesThreadStackAndFallsBackToDefault)
{
    // The current allocator is the one of the calling thread, so this has to be fetched on the
    // thread that then allocates.
    StackAllocator* stack = Manager().GetThreadAllocator()->GetCurrentAllocator();
    ASSERT_NE(stack, nullptr);
    void* temp = AllocateWithLabel(100, 16, 79, 0, __FILE__, __LINE__);
    EXPECT_TRUE(stack->InBlock(temp));
    // This call takes no label. The block was the only one on the stack, so the stack must be
    // empty afterwards.
    FreeTempThreadMemory(temp);
    EXPECT_TRUE(stack->IsEmpty());

    // A thread that never attached gets label-0 memory, and freeing it with 79 still works.
    BaseAllocator* defaultAllocator = Manager().AllocatorForLabel(0);
    bool ownedByDefault = false;
    size_t usedBefore = defaultAllocator->UsedBytes();
    size_t usedAfter = 0;
    // Results leave the thread through captured locals. The join comes before they are read, so
    // they need no locking, and the expectations stay on the test's own thread.
    std::thread([&] {
        void* block = AllocateWithLabel(100, 16, 79, 0, __FILE__, __LINE__);
        ownedByDefault = defaultAllocator->Contains(block);
        FreeWithLabel(block, 79);
        usedAfter = defaultAllocator->UsedBytes();
    }).join();
    EXPECT_TRUE(ownedByDefault);
    EXPECT_EQ(usedAfter, usedBefore);
}

TEST_F(MemoryTest, ThreadsAttachAndDetachTheirStacks)
{
    TLSAllocator<StackAllocator>* threads = Manager().GetThreadAllocator();
    // The baseline is taken before the new thread exists, so its stack shows up as an exact
    // difference.
    size_t reserved = threads->ReservedBytes();
    size_t reservedInside = 0;
    bool hadStack = false;
    std::thread([&] {
        MemoryManagerThreadInitialize();
        hadStack = threads->GetCurrentAllocator() != nullptr;
        reservedInside = threads->ReservedBytes();
        // 200000 bytes would not fit in the initial 65536-byte stack, so the block lies in the
        // stack only if the resize took effect. The resize comes before any temporary allocation,
        // since a stack in use keeps its size.
        Manager().ResizeThreadTempBlock(262144);
        void* block = AllocateWithLabel(200000, 16, 79, 0, __FILE__, __LINE__);
        // The flag set above doubles as the result of the later checks: any of them failing turns
        // it false.
        if (!threads->GetCurrentAllocator()->InBlock(block))
            hadStack = false;
        FreeTempThreadMemory(block);
        MemoryManagerThreadCleanup();
        if (threads->GetCurrentAllocator() != nullptr)
            hadStack = false;
    }).join();
    EXPECT_TRUE(hadStack);
    EXPECT_EQ(reservedInside, reserved + 65536);
    // The stack had grown to 262144 bytes by then, so cleanup has to give back its current size
    // and not just the 65536 it began with.
    EXPECT_EQ(threads->ReservedBytes(), reserved);
    // A worker thread detaching must not shut the manager down.
    EXPECT_TRUE(Manager().IsActive());
}

TEST_F(MemoryTest, ThreadTempBlockIsNotResizedWhileItHoldsAllocations)
{
    StackAllocator* stack = Manager().GetThreadAllocator()->GetCurrentAllocator();
    ASSERT_NE(stack, nullptr);
    void* temp = AllocateWithLabel(64, 16, 79, 0, __FILE__, __LINE__);
    ASSERT_TRUE(stack->InBlock(temp));
    memset(temp, 0x5A, 64);
    size_t reserved = stack->ReservedBytes();
    // Replacing the block now would leave temp pointing into memory the stack no longer uses. The
    // request must therefore be refused with a message, keeping the size, the address and the
    // contents.
    Manager().ResizeThreadTempBlock(reserved * 2);
    EXPECT_EQ(stack->ReservedBytes(), reserved);
    EXPECT_TRUE(stack->InBlock(temp));
    EXPECT_EQ(static_cast<unsigned char*>(temp)[63], 0x5A);
    EXPECT_NE(Output().find("Could not resize the temporary memory block of this thread"), std::string::npos);
    FreeTempThreadMemory(temp);

    // A thread without a stack has nothing to resize.
    std::thread([] { Manager().ResizeThreadTempBlock(262144); }).join();
    EXPECT_NE(Output().find("to 262144 bytes"), std::string::npos);
}

TEST_F(MemoryTest, FreeUnderAnotherLabelFreesByOwner)
{
    BaseAllocator* gameObjects = Manager().AllocatorForLabel(40);
    void* block = AllocateWithLabel(64, 16, 40, 0, __FILE__, __LINE__);
    EXPECT_TRUE(gameObjects->Contains(block));
    // Label 13 routes to the graphics allocator, which does not own this block, so the free has to
    // find the game object allocator by the pointer.
    FreeWithLabel(block, 13);
    EXPECT_FALSE(gameObjects->Contains(block));

    void* temp = AllocateWithLabel(64, 16, 79, 0, __FILE__, __LINE__);
    FreeWithLabel(temp, 0);
    EXPECT_TRUE(Manager().GetThreadAllocator()->GetCurrentAllocator()->IsEmpty());
    // Freeing under a different label is an accepted use and must not log anything.
    EXPECT_EQ(Output(), "");
}

TEST_F(MemoryTest, ReallocateNullAllocatesAndOtherLabelMoves)
{
    // With a null pointer, reallocate acts as a plain allocation under the given label.
    char* block = static_cast<char*>(ReallocateWithLabel(nullptr, 100, 16, 40, 0, __FILE__, __LINE__));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(Manager().AllocatorForLabel(40)->Contains(block));
    memset(block, 0x42, 100);

    char* moved = static_cast<char*>(ReallocateWithLabel(block, 200, 16, 13, 0, __FILE__, __LINE__));
    EXPECT_TRUE(Manager().AllocatorForLabel(13)->Contains(moved));
    EXPECT_FALSE(Manager().AllocatorForLabel(40)->Contains(block));
    // Byte 99 is the last of the 100 filled ones. Each later size is at least 120, so this byte
    // must survive every move; a copy that stops short would lose it first.
    EXPECT_EQ(moved[99], 0x42);

    // Into the thread stack and back out into the new/delete allocator.
    char* temp = static_cast<char*>(ReallocateWithLabel(moved, 150, 16, 79, 0, __FILE__, __LINE__));
    EXPECT_EQ(temp[99], 0x42);
    char* plain = static_cast<char*>(ReallocateWithLabel(temp, 120, 16, 2, 0, __FILE__, __LINE__));
    EXPECT_TRUE(Manager().AllocatorForLabel(2)->Contains(plain));
    EXPECT_EQ(plain[99], 0x42);
    char* back = static_cast<char*>(ReallocateWithLabel(plain, 300, 16, 0, 0, __FILE__, __LINE__));
    EXPECT_EQ(back[99], 0x42);
    FreeWithLabel(back, 0);
    // The temporary block was moved out, not freed by the test, so an empty stack shows that
    // reallocate released the old block itself.
    EXPECT_TRUE(Manager().GetThreadAllocator()->GetCurrentAllocator()->IsEmpty());
}

TEST_F(MemoryTest, UnownedPointersAreReportedAndLeftAlone)
{
    int onStack = 0;
    FreeWithLabel(&onStack, 0);
    EXPECT_NE(Output().find("Could not free memory: no allocator owns"), std::string::npos);

    char* block = static_cast<char*>(AllocateWithLabel(256, 16, 0, 0, __FILE__, __LINE__));
    size_t used = Manager().AllocatorForLabel(0)->UsedBytes();
    // An address inside a live block is not the start of one. Both free routes, by the default
    // label and by the new/delete label, must leave it alone, which the unchanged usage confirms.
    FreeWithLabel(block + 32, 0);
    FreeWithLabel(block + 32, 2);
    EXPECT_EQ(Manager().AllocatorForLabel(0)->UsedBytes(), used);
    // A pointer nobody owns cannot be resized: the caller gets null, and no new block is handed
    // out in its place.
    EXPECT_EQ(ReallocateWithLabel(&onStack, 64, 16, 0, 0, __FILE__, __LINE__), nullptr);
    EXPECT_NE(Output().find("Could not reallocate memory: no allocator owns"), std::string::npos);
    FreeWithLabel(block, 0);
    FreeWithLabel(nullptr, 0);
}

TEST_F(MemoryTest, OutOfMemoryReportText)
{
    // 2 to the power of 40 is 1099511627776 bytes, the figure expected in the report below. The
    // request is meant to fail in whichever allocator gets it.
    const size_t huge = size_t(1) << 40;
    // With this option a failure shows only in the null result, and nothing is written.
    EXPECT_EQ(AllocateWithLabel(huge, 16, 0, kAllocateOptionReturnNullIfOutOfMemory, "Quiet.cpp", 1), nullptr);
    EXPECT_EQ(Output(), "");

    // Alignment 8 is requested but the report says 16, because the value is raised before the
    // allocator is asked.
    EXPECT_EQ(AllocateWithLabel(huge, 8, 40, 0, "Loud.cpp", 42), nullptr);
    std::string text = Output();
    std::string head = "Could not allocate memory: System out of memory!\n"
                       "Trying to allocate: 1099511627776B with 16 alignment. MemoryLabel: BaseObject\n"
                       "Allocation happend at: Line:42 in Loud.cpp\n"
                       "Memory overview\n\n"
                       "\n[ ALLOC_DEFAULT ] used: ";
    EXPECT_EQ(text.find(head), 0u) << text;
    // This allocator's counters never move, so its whole line can be compared. For ALLOC_DEFAULT
    // the expected text stops before the amounts, which vary.
    EXPECT_NE(text.find("\n[ IOS new_delete ] used: 0B | peak: 0B | reserved: 0B \n"), std::string::npos);
    size_t position = 0;
    for (const char* name : {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"})
    {
        // Each search starts at the previous hit, so the loop checks the order of the sections as
        // well as their presence.
        size_t found = text.find(std::string("[ ") + name + " ]", position);
        ASSERT_NE(found, std::string::npos) << name;
        position = found;
    }
    EXPECT_EQ(text.find("ALLOC_FALLBACK"), std::string::npos);
    EXPECT_EQ(text.find("ALLOC_TEMP_THREAD"), std::string::npos);
}

TEST_F(MemoryTest, OutOfMemoryReportNamesTempAllocAndCustom)
{
    Manager().ReportOutOfMemory(10, 16, 79, 7, "Temp.cpp");
    EXPECT_NE(Output().find("Trying to allocate: 10B with 16 alignment. MemoryLabel: TempAlloc\n"), std::string::npos);
    // A label without an allocator cannot be served: null and the report, named "Custom".
    EXPECT_EQ(AllocateWithLabel(10, 16, 87, 0, "Custom.cpp", 9), nullptr);
    EXPECT_NE(Output().find("Trying to allocate: 10B with 16 alignment. MemoryLabel: Custom\n"), std::string::npos);
    // A temporary request that neither the stack nor label 0 can serve reports as label 0.
    EXPECT_EQ(AllocateWithLabel(size_t(1) << 40, 16, 79, 0, "Temp.cpp", 3), nullptr);
    EXPECT_NE(Output().find("MemoryLabel: Default\n"), std::string::npos);
    // The place of the request is named as log lines name source files: from the project's root.
    Manager().ReportOutOfMemory(10, 16, 79, 21, __FILE__);
    EXPECT_NE(Output().find("Allocation happend at: Line:21 in tests/Runtime/Memory/MemoryManagerTests.cpp\n"),
              std::string::npos)
        << Output();
}

TEST_F(MemoryTest, CustomLabelsUseTheirAllocator)
{
    // Static because the manager goes on holding this pointer after the test ends: nothing here
    // unregisters it.
    static MovraDefaultAllocator<LowLevelAllocator> custom("ALLOC_CUSTOM_TEST");
    // A built-in label cannot be taken over; only a number outside that range is accepted.
    EXPECT_FALSE(Manager().SetCustomLabelAllocator(40, &custom));
    ASSERT_TRUE(Manager().SetCustomLabelAllocator(120, &custom));
    void* block = AllocateWithLabel(32, 16, 120, 0, __FILE__, __LINE__);
    EXPECT_TRUE(custom.Contains(block));
    EXPECT_EQ(Manager().FindAllocatorContaining(block), &custom);
    // Freed under label 0 on purpose: the search for the owner has to cover registered custom
    // allocators too.
    FreeWithLabel(block, 0);
    EXPECT_FALSE(custom.Contains(block));
}

TEST_F(MemoryTest, TotalsAddUp)
{
    void* block = AllocateWithLabel(1000, 16, 13, 0, __FILE__, __LINE__);
    EXPECT_EQ(Manager().GetTotalUnusedReservedBytes(), Manager().GetTotalReservedBytes() - Manager().GetTotalUsedBytes());
    EXPECT_GE(Manager().GetTotalUsedBytes(), 1000u);
    Manager().NotifyFrame(false);
    FreeWithLabel(block, 13);
}

TEST_F(MemoryTest, ContainerAdapterChargesItsLabel)
{
    // Label 65 routes to ALLOC_DEFAULT, whose counter it shares with many other labels, so only
    // the change from this baseline says something.
    BaseAllocator* typeTrees = Manager().AllocatorForLabel(65);
    size_t before = typeTrees->UsedBytes();
    {
        std::vector<int, STLAllocator<int>> values{STLAllocator<int>(65)};
        values.resize(1000);
        // 1000 ints of 4 bytes make 4000. The comparison allows more, since an allocator may count
        // its own overhead.
        EXPECT_GE(typeTrees->UsedBytes(), before + 4000);
        std::map<int, int, std::less<int>, STLAllocator<std::pair<const int, int>>> map{
            std::less<int>(), STLAllocator<std::pair<const int, int>>(65)};
        map[1] = 2;
        TempString text = FormatTempString("%d-%s", 7, "x");
        EXPECT_EQ(text, "7-x");
        EXPECT_EQ(text.get_allocator().GetLabel(), 79);
    }
    // Compared after the inner scope closes, because the containers return their memory in their
    // destructors.
    EXPECT_EQ(typeTrees->UsedBytes(), before);
}

TEST_F(MemoryTest, ExternalAllocationRegistryReportsDoubleRegistration)
{
    // An invented address: the registry uses it as a key, and it is never dereferenced.
    const void* address = reinterpret_cast<const void*>(uintptr_t(0xC0000123));
    RegisterAllocationSite(address, 10, nullptr, "First.cpp", 3);
    EXPECT_TRUE(IsAllocationSiteRegistered(address));
    RegisterAllocationSite(address, 20, nullptr, "Second.cpp", 4);
    // The first record stays.
    EXPECT_EQ(GetAllocationSiteSize(address), 10u);
    EXPECT_NE(Output().find(" already registered @ First.cpp:l3 size 10; now calling from Second.cpp:l4 size 20?"),
              std::string::npos)
        << Output();
    UnregisterAllocationSite(address);
    UnregisterAllocationSite(nullptr);
    EXPECT_FALSE(IsAllocationSiteRegistered(address));
    // Sites in the project's sources are named from its root.
    RegisterAllocationSite(address, 10, nullptr, __FILE__, 5);
    RegisterAllocationSite(address, 20, nullptr, __FILE__, 6);
    EXPECT_NE(Output().find(" already registered @ tests/Runtime/Memory/MemoryManagerTests.cpp:l5 size 10; now calling "
                            "from tests/Runtime/Memory/MemoryManagerTests.cpp:l6 size 20?"),
              std::string::npos)
        << Output();
    // One call is enough although the address was registered twice, because the second
    // registration did not add a record. An unknown address then reports size 0.
    UnregisterAllocationSite(address);
    EXPECT_EQ(GetAllocationSiteSize(address), 0u);
    BaseAllocator* profiler = Manager().AllocatorForLabel(49);
    EXPECT_STREQ(profiler->GetName(), "ALLOC_PROFILER");
}

TEST_F(MemoryTest, RandomisedThreadsAcrossLabelsEndWithNothingUsed)
{
    std::vector<BaseAllocator*> allocators;
    for (int i = 0; i < Manager().GetAllocatorCount(); ++i)
        allocators.push_back(Manager().GetAllocator(i));
    // The fallback is not part of the indexed list, so it is added by hand to be compared as well.
    allocators.push_back(Manager().GetFallbackAllocator());
    std::vector<size_t> before;
    for (BaseAllocator* allocator : allocators)
        before.push_back(allocator->UsedBytes());
    size_t threadUsedBefore = Manager().GetThreadAllocator()->UsedBytes();

    // 79 appears three times among 18 entries, so about one pick in six goes to the thread stack.
    const MemoryLabel labels[] = {0, 1, 2, 6, 7, 13, 28, 40, 45, 48, 49, 55, 57, 58, 65, 79, 79, 79};
    const int alignments[] = {0, 8, 16, 32, 64};
    std::atomic<int> corrupt{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            MemoryManagerThreadInitialize();
            // Each thread has a fixed seed of its own, so its sequence of random numbers repeats
            // from run to run; only the interleaving of the threads varies.
            std::mt19937 random(1000 + t);
            struct Live
            {
                unsigned char* block;
                size_t size;
                MemoryLabel label;
                unsigned char fill;
            };
            std::vector<Live> live;
            // Checks every byte against the block's fill value. Blocks that overlap, or a write
            // past a neighbour's end, show up as a foreign byte.
            auto intact = [&](const Live& entry) {
                for (size_t i = 0; i < entry.size; ++i)
                {
                    if (entry.block[i] != entry.fill)
                        return false;
                }
                return true;
            };
            for (int step = 0; step < 3000; ++step)
            {
                int op = random() % 10;
                MemoryLabel label = labels[random() % (sizeof(labels) / sizeof(labels[0]))];
                int alignment = alignments[random() % 5];
                // About one request in 50 is large, from 70000 to 169999 bytes; the rest are 1 to
                // 600. The large ones exceed the initial 65536-byte thread stack, so temporary
                // requests also take the route past it.
                size_t size = random() % 50 == 0 ? 70000 + random() % 100000 : 1 + random() % 600;
                // Of ten values, 0 to 4 allocate, 5 to 7 reallocate and 8 to 9 free. Allocations
                // outnumber frees, so the set of live blocks grows during the run.
                if (op < 5 || live.empty())
                {
                    unsigned char* block =
                        static_cast<unsigned char*>(AllocateWithLabel(size, alignment, label, 0, __FILE__, __LINE__));
                    if (block == nullptr)
                    {
                        corrupt++;
                        continue;
                    }
                    unsigned char fill = static_cast<unsigned char>(random());
                    memset(block, fill, size);
                    live.push_back({block, size, label, fill});
                    continue;
                }
                size_t index = random() % live.size();
                Live entry = live[index];
                if (!intact(entry))
                    corrupt++;
                if (op < 8)
                {
                    // Half the time under another label, which moves the block.
                    MemoryLabel newLabel = random() % 2 ? entry.label : label;
                    unsigned char* moved = static_cast<unsigned char*>(
                        ReallocateWithLabel(entry.block, size, alignment, newLabel, 0, __FILE__, __LINE__));
                    if (moved == nullptr)
                    {
                        corrupt++;
                        continue;
                    }
                    // Only the shorter of the two sizes is preserved: going from 100 to 300 bytes
                    // keeps 100, going from 300 to 100 also keeps 100.
                    size_t kept = entry.size < size ? entry.size : size;
                    for (size_t i = 0; i < kept; ++i)
                    {
                        if (moved[i] != entry.fill)
                        {
                            corrupt++;
                            break;
                        }
                    }
                    // Fills the grown part too, so the next check can cover the full new size.
                    memset(moved, entry.fill, size);
                    live[index] = {moved, size, newLabel, entry.fill};
                }
                else
                {
                    // Three times out of four the block's own label is used, otherwise the one
                    // drawn for this step, so the free must go by owner.
                    FreeWithLabel(entry.block, random() % 4 ? entry.label : label);
                    // The last entry takes the freed one's place, which avoids shifting the list;
                    // its order does not matter.
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            // The leftovers are freed on this thread and before its cleanup, because temporary
            // blocks may still lie on the stack that the cleanup takes away.
            for (const Live& entry : live)
            {
                if (!intact(entry))
                    corrupt++;
                FreeWithLabel(entry.block, entry.label);
            }
            MemoryManagerThreadCleanup();
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(corrupt.load(), 0);
    // Read only after all threads have joined, when no allocation of theirs can still change the
    // counters.
    for (size_t i = 0; i < allocators.size(); ++i)
        EXPECT_EQ(allocators[i]->UsedBytes(), before[i]) << allocators[i]->GetName();
    EXPECT_EQ(Manager().GetThreadAllocator()->UsedBytes(), threadUsedBefore);
    EXPECT_EQ(static_cast<DynamicHeapAllocator<LowLevelAllocator>*>(Manager().GetFallbackAllocator())->CheckPools(), 0);
    EXPECT_EQ(Output(), "");
}

TEST(MemoryManagerShutdown, AfterMainThreadDetachesEverythingUsesFallback)
{
    // The threadsafe style runs the test program anew for the child, so the shutdown happens there
    // and leaves this process's manager intact. The exit code tells which check failed: 1 still
    // active, 2 not served by the fallback, 4 old block reallocated, 3 revived by attaching again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InitializeThreadMemory();
            void* before = AllocateWithLabel(64, 16, 0, 0, __FILE__, __LINE__);
            CleanupThreadMemory();
            MemoryManager& manager = MemoryManager::GetInstance();
            if (manager.IsActive() || manager.GetAllocatorCount() != 0)
                exit(1);
            BaseAllocator* fallback = manager.GetFallbackAllocator();
            for (MemoryLabel label : {0, 2, 40, 79})
            {
                // Label 79 is included because the thread has no stack any more, so temporary
                // requests must end up in the fallback too.
                void* block = AllocateWithLabel(64, 16, label, 0, __FILE__, __LINE__);
                if (!fallback->Contains(block))
                    exit(2);
                FreeWithLabel(block, label);
            }
            // Nobody owns the old block any more: it is left alone, silently.
            if (ReallocateWithLabel(before, 128, 16, 0, 0, __FILE__, __LINE__) != nullptr)
                exit(4);
            FreeWithLabel(before, 0);
            // Attaching again does not bring the allocators back.
            InitializeThreadMemory();
            exit(manager.IsActive() ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
