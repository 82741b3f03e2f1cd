/*
 * Tests how threads attach to the run time and detach again: the limited table, the count kept for
 * repeated attaches, and the attach call that returns a Thread to be detached explicitly. Workers
 * stay alive between Run calls, so one thread can attach in one step and detach in a later one.
 * The table is shared by the tests of the process, so each test detaches what it attached and ends
 * by expecting a count of 0.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/tressel/Thread.h"
#include "tests/platform/tressel/TestClasses.h"

using namespace tressel;
using namespace tests;

namespace
{
class ThreadTests : public TresselTest
{
};

Method* SumMethod() { return FindMethod(ClassOf<Animal>(), "Sum", 2).method; }
} // namespace

TEST_F(ThreadTests, FullTableRefusesTheFifthThreadUntilAnEntryFrees)
{
    std::vector<std::unique_ptr<Worker>> holders;
    for (int i = 0; i < kAttachedThreadTableSize; ++i)
    {
        // Each entry needs a thread of its own, because a second attach on the same thread would
        // only raise the count of its existing entry.
        holders.push_back(std::make_unique<Worker>());
        holders.back()->Run([] {
            ASSERT_NE(AttachCurrentThread(GetDomain()), nullptr);
            // Attached threads use the managed heap for real.
            EXPECT_EQ(StringToUtf8(NewString("attached")), "attached");
        });
    }
    EXPECT_EQ(AttachedThreadCount(), kAttachedThreadTableSize);

    Worker fifth;
    fifth.Run([&] {
        EXPECT_EQ(AttachCurrentThread(GetDomain()), nullptr);
        EXPECT_FALSE(CurrentThreadIsAttached());
        // It stays out of managed code: refused, logged, no crash.
        int32_t a = 1, b = 2;
        void* args[] = {&a, &b};
        Object* exception = nullptr;
        EXPECT_EQ(InvokeMethod(SumMethod(), nullptr, args, &exception), nullptr);
        // A refusal is not a managed exception: the result is null and the exception pointer stays
        // null too.
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(NewObject(ClassOf<Animal>()), nullptr);
        EXPECT_EQ(NewString("x"), nullptr);
        EXPECT_FALSE(DetachCurrentThread());
    });
    // The message contains the number 4, so this text has to change together with
    // kAttachedThreadTableSize.
    EXPECT_TRUE(ConsoleContains("all 4 attached-thread entries are taken"));
    EXPECT_TRUE(ConsoleContains("refused to invoke a managed method"));

    // Detaching acts on the calling thread, so it has to run on the holder itself. Entry 1 lies
    // inside the table, so the freed place is not at its end.
    holders[1]->Run([] { EXPECT_TRUE(DetachCurrentThread()); });
    EXPECT_EQ(AttachedThreadCount(), kAttachedThreadTableSize - 1);
    fifth.Run([&] {
        ASSERT_NE(AttachCurrentThread(GetDomain()), nullptr);
        int32_t a = 1, b = 2;
        void* args[] = {&a, &b};
        Object* exception = nullptr;
        Object* result = InvokeMethod(SumMethod(), nullptr, args, &exception);
        ASSERT_NE(result, nullptr);
        // The int32_t result comes back boxed and has to be unboxed before the comparison; 1 + 2
        // gives 3.
        EXPECT_EQ(*static_cast<int32_t*>(Unbox(result)), 3);
        EXPECT_TRUE(DetachCurrentThread());
    });
    // Holder 1 has already detached, and a second detach would return false.
    for (size_t i = 0; i < holders.size(); ++i)
        if (i != 1)
            holders[i]->Run([] { EXPECT_TRUE(DetachCurrentThread()); });
    EXPECT_EQ(AttachedThreadCount(), 0);
}

TEST_F(ThreadTests, RepeatedAttachIsCountedInOneEntry)
{
    Worker first;
    Worker second;
    // The first worker attaches before the second, so that its later detach leaves a free entry
    // for the second worker's repeated attach to pass over.
    first.Run([] { ASSERT_NE(AttachCurrentThread(GetDomain()), nullptr); });
    Thread* record = nullptr;
    second.Run([&] { record = AttachCurrentThread(GetDomain()); });
    ASSERT_NE(record, nullptr);
    // The entry before the second thread's frees; the second thread keeps its own.
    first.Run([] { EXPECT_TRUE(DetachCurrentThread()); });
    second.Run([&] {
        // The same pointer and a count of 1 show that the existing entry was found again and no
        // second one was taken.
        EXPECT_EQ(AttachCurrentThread(GetDomain()), record);
        EXPECT_EQ(AttachedThreadCount(), 1);
        EXPECT_TRUE(DetachCurrentThread());
        EXPECT_TRUE(CurrentThreadIsAttached()); // count 2 -> 1: still attached
        EXPECT_NE(NewString("still attached"), nullptr);
        EXPECT_TRUE(DetachCurrentThread());
        EXPECT_FALSE(CurrentThreadIsAttached());
        EXPECT_FALSE(DetachCurrentThread());
    });
    EXPECT_EQ(AttachedThreadCount(), 0);
}

TEST_F(ThreadTests, RawAttachRegistersWithTheCollector)
{
    Worker worker;
    worker.Run([] {
        EXPECT_FALSE(CurrentThreadIsAttached());
        Thread* thread = RuntimeThreadAttach(GetDomain());
        ASSERT_NE(thread, nullptr);
        EXPECT_TRUE(CurrentThreadIsAttached());
        // Collections while this thread holds objects on its stack keep them.
        String* text = NewString("on a worker stack");
        // The text is read again after this collection, so the pointer is still needed while the
        // collector runs.
        CollectGarbage();
        EXPECT_EQ(StringToUtf8(text), "on a worker stack");
        // This detach takes the Thread that RuntimeThreadAttach returned, whereas
        // DetachCurrentThread takes no argument.
        DetachThread(thread);
        EXPECT_FALSE(CurrentThreadIsAttached());
    });
    // The main thread initialised the run time and is attached without the table.
    EXPECT_TRUE(CurrentThreadIsAttached());
    EXPECT_EQ(AttachedThreadCount(), 0);
}
