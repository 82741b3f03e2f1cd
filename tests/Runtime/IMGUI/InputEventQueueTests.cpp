// The input event record's copy rules and the queue's order, filtering and erase.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/IMGUI/InputEventQueue.h"

namespace
{
// The name goes into its own new[] block, with one extra byte for the terminator, and the returned
// event carries it. No test here frees it. A null name leaves commandName as the InputEvent
// constructor set it.
InputEvent MakeQueueEvent(int64_t type, float x, const char* name = nullptr)
{
    InputEvent event;
    event.type = type;
    event.mousePosition[0] = x;
    if (name != nullptr)
    {
        event.commandName = new char[strlen(name) + 1];
        memcpy(event.commandName, name, strlen(name) + 1);
    }
    return event;
}

// The queue is one shared object, so it is emptied before and after a test; otherwise leftovers
// would shift the counts and indices.
struct QueueFixture : ::testing::Test
{
    void SetUp() override { GetInputEventQueue().Clear(); }
    void TearDown() override { GetInputEventQueue().Clear(); }
};
} // namespace

TEST(InputEventRecord, HasTheFieldOrderAndWidthsOfTheRecord)
{
    EXPECT_EQ(sizeof(InputEvent), 56u);
    EXPECT_EQ(offsetof(InputEvent, mousePosition), 8u);
    EXPECT_EQ(offsetof(InputEvent, button), 24u);
    EXPECT_EQ(offsetof(InputEvent, character), 40u);
    // commandName is the last field: 48 plus an 8-byte pointer makes the 56 bytes checked above.
    EXPECT_EQ(offsetof(InputEvent, commandName), 48u);
    const InputEvent fresh;
    EXPECT_EQ(fresh.type, 11);
    EXPECT_EQ(fresh.commandName, nullptr);
}

TEST(InputEventRecord, CopiesAndAssignmentsOwnTheirNames)
{
    InputEvent named = MakeQueueEvent(4, 1.0f, "Copy");
    InputEvent copy(named);
    ASSERT_NE(copy.commandName, nullptr);
    // The text must match while the pointers differ, because two events sharing one block would
    // both hold it as their own.
    EXPECT_NE(copy.commandName, named.commandName);
    EXPECT_STREQ(copy.commandName, "Copy");

    InputEvent target = MakeQueueEvent(0, 2.0f, "Old");
    target = named;
    EXPECT_STREQ(target.commandName, "Copy");
    EXPECT_EQ(target.type, 4);

    const InputEvent unnamed;
    // Assigning an unnamed event must drop the name "Copy" that target holds, not keep it.
    target = unnamed;
    EXPECT_EQ(target.commandName, nullptr);
    target = target;
    EXPECT_EQ(target.commandName, nullptr);
}

TEST_F(QueueFixture, DropsIgnoreEventsAndKeepsUsedOnes)
{
    InputEventQueue& queue = GetInputEventQueue();
    queue.Push(MakeQueueEvent(kInputIgnore, 1.0f));
    EXPECT_EQ(queue.GetEventCount(), 0);
    queue.Push(MakeQueueEvent(kInputUsed, 2.0f));
    EXPECT_EQ(queue.GetEventCount(), 1);
    EXPECT_EQ(queue.Get(0).type, kInputUsed);
}

TEST_F(QueueFixture, PopOnEmptyLeavesTheTargetAlone)
{
    // The target is given a name so that a Pop that resets or overwrites it before finding the
    // queue empty would show.
    InputEvent target = MakeQueueEvent(3, 7.0f, "Keep");
    EXPECT_FALSE(GetInputEventQueue().Pop(target));
    EXPECT_EQ(target.type, 3);
    EXPECT_STREQ(target.commandName, "Keep");
}

TEST_F(QueueFixture, PopGivesTheOldestAndANullNameReplacesTheTargets)
{
    InputEventQueue& queue = GetInputEventQueue();
    queue.Push(MakeQueueEvent(0, 1.0f));
    queue.Push(MakeQueueEvent(1, 2.0f, "Second"));
    InputEvent target = MakeQueueEvent(5, 0.0f, "Before");
    ASSERT_TRUE(queue.Pop(target));
    EXPECT_EQ(target.type, 0);
    EXPECT_EQ(target.commandName, nullptr);
    ASSERT_TRUE(queue.Pop(target));
    EXPECT_STREQ(target.commandName, "Second");
    EXPECT_EQ(queue.GetEventCount(), 0);
}

TEST_F(QueueFixture, EraseKeepsTheOthersInOrderAndClearRestarts)
{
    InputEventQueue& queue = GetInputEventQueue();
    // The x values 0, 1, 2 mark the push order; erasing index 0 must leave 1 and 2 at indices 0
    // and 1.
    for (int i = 0; i < 3; ++i)
        queue.Push(MakeQueueEvent(0, static_cast<float>(i)));
    queue.Erase(0);
    ASSERT_EQ(queue.GetEventCount(), 2);
    EXPECT_EQ(queue.Get(0).mousePosition[0], 1.0f);
    EXPECT_EQ(queue.Get(1).mousePosition[0], 2.0f);
    queue.Erase(5); // out of range: nothing happens
    EXPECT_EQ(queue.GetEventCount(), 2);
    queue.Clear();
    EXPECT_EQ(queue.GetEventCount(), 0);
    queue.Push(MakeQueueEvent(1, 9.0f));
    EXPECT_EQ(queue.Get(0).mousePosition[0], 9.0f);
}

TEST(InputEventQueueLifetime, EngineStartUpMakesTheQueueAndShutDownDestroysItWithItsEvents)
{
    // In a child: the engine's whole start-up and shut-down lists run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        RunStartupCallbacks();
        const bool made = InputEventQueueExists();
        // The event is still queued, with a name on the heap, when the shut-down callbacks run.
        GetInputEventQueue().Push(MakeQueueEvent(0, 1.0f, "Pending"));
        RunShutdownCallbacks();
        // _exit ends the child without running the test program's own exit handlers, so the
        // verdict travels as the exit code: 0 if the queue existed after start-up and is gone now.
        _exit(made && !InputEventQueueExists() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal, such as a crash during shut-down, fails here before its exit
    // code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
