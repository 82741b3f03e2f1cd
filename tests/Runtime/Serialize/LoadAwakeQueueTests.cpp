/*
 * Checks the order in which a queue of loaded objects runs their after-load step. Probe objects
 * pose as any class and append their tag and mode to one shared list, which the tests compare with
 * the expected order. The fixture clears that list and the script order table before each test,
 * and installs the function through which the queue asks for a script's order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "tests/Runtime/Objects/ObjectTestSupport.h"

namespace
{
std::vector<std::string>& AwakeOrder()
{
    static std::vector<std::string> order;
    return order;
}

// An object that answers any class identifier and records its after-load step.
class AwakeProbe : public Object
{
public:
    // The class identifier is just a number here, so a probe can land in any bucket without the
    // real class being built.
    AwakeProbe(MemoryLabel label, int classId, const char* tag) : Object(label, 0), m_ClassId(classId), m_Tag(tag) {}
    int GetClassIdOfInstance() const override { return m_ClassId; }
    void OnAfterLoad(int mode) override { AwakeOrder().push_back(m_Tag + ":" + std::to_string(mode)); }

private:
    int m_ClassId;
    std::string m_Tag;
};

std::map<int32_t, int32_t>& ScriptOrders()
{
    static std::map<int32_t, int32_t> orders;
    return orders;
}

// A script without an entry counts as order 0, between negative orders and positive ones.
int32_t ScriptOrderOf(Object* script)
{
    auto it = ScriptOrders().find(script->GetInstanceID());
    return it == ScriptOrders().end() ? 0 : it->second;
}

class LoadAwakeQueueTest : public ObjectTestSupport::ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        AwakeOrder().clear();
        ScriptOrders().clear();
        LoadAwakeQueue::SetScriptExecutionOrderFunction(ScriptOrderOf);
    }
    void TearDown() override
    {
        // The function is set on the class, not on one queue, so it would outlast this test if it
        // were not removed.
        LoadAwakeQueue::SetScriptExecutionOrderFunction(nullptr);
        ObjectTest::TearDown();
    }
    AwakeProbe* Probe(int classId, const char* tag)
    {
        // The block is allocated under label 40 and the probe is constructed in it with the same
        // label, so the object's label agrees with its memory.
        void* memory = AllocateWithLabel(sizeof(AwakeProbe), 16, 40, 0, __FILE__, __LINE__);
        AwakeProbe* probe = new (memory) AwakeProbe(40, classId, tag);
        Object::AllocateInstanceId(probe);
        Track(probe);
        return probe;
    }
};

TEST_F(LoadAwakeQueueTest, BucketsWakeManagersFirstAndScriptsLast)
{
    LoadAwakeQueue queue(79);
    const std::pair<int, const char*> objects[] = {{4, "Transform"}, {1, "GameObject"}, {28, "Texture2D"},
                                                   {54, "Rigidbody"}, {114, "Script"},  {95, "Animator"},
                                                   {47, "QualitySettings"}};
    // The objects go in with classes mixed, so the expected order can come from the buckets alone.
    for (const auto& entry : objects)
        queue.Add(Probe(entry.first, entry.second));
    queue.AwakeByInstanceId(3);
    // Transform was made before GameObject: bucket 4 goes by instance ID (run-time IDs count down).
    EXPECT_EQ(AwakeOrder(), std::vector<std::string>({"QualitySettings:3", "Texture2D:3", "Rigidbody:3",
                                                      "GameObject:3", "Transform:3", "Animator:3", "Script:3"}));
    EXPECT_EQ(LoadAwakeQueue::BucketOfClass(156), 6);
    EXPECT_EQ(LoadAwakeQueue::BucketOfClass(50), 2);
    EXPECT_EQ(LoadAwakeQueue::BucketOfClass(223), 3);
    EXPECT_EQ(LoadAwakeQueue::BucketOfClass(20), 4);
}

TEST_F(LoadAwakeQueueTest, ScriptOrderThenHigherInstanceIdFirst)
{
    LoadAwakeQueue queue(79);
    AwakeProbe* late = Probe(114, "late");
    AwakeProbe* early = Probe(114, "early");
    AwakeProbe* tieA = Probe(114, "tieA"); // made first: the higher run-time identifier
    AwakeProbe* tieB = Probe(114, "tieB");
    AwakeProbe* asset = Probe(28, "asset");
    // The tie-break expectation rests on run-time IDs counting down, so that is confirmed first.
    ASSERT_GT(tieA->GetInstanceID(), tieB->GetInstanceID());
    ScriptOrders()[early->GetInstanceID()] = -100;
    ScriptOrders()[late->GetInstanceID()] = 50;
    for (AwakeProbe* probe : {late, tieB, asset, early, tieA})
        queue.Add(probe);
    EXPECT_EQ(LoadAwakeQueue::ScriptExecutionOrder(early->GetInstanceID()), -100);
    EXPECT_EQ(LoadAwakeQueue::ScriptExecutionOrder(asset->GetInstanceID()), 0);
    // The asset wakes before the script of order -100: script order sorts scripts among
    // themselves, after the other buckets. Then come -100, the two zeros by higher ID, and 50.
    queue.AwakeInScriptOrder(4);
    EXPECT_EQ(AwakeOrder(), std::vector<std::string>({"asset:4", "early:4", "tieA:4", "tieB:4", "late:4"}));
}

TEST_F(LoadAwakeQueueTest, DestroyedEntriesAreSkippedAndReserveLeavesBucketZero)
{
    LoadAwakeQueue queue(79);
    queue.Reserve(16);
    EXPECT_EQ(queue.GetBucket(0).capacity(), 0u);
    EXPECT_GE(queue.GetBucket(7).capacity(), 16u);
    AwakeProbe* manager = Probe(47, "manager");
    AwakeProbe* gone = Probe(28, "gone");
    queue.Add(manager);
    queue.Add(gone);
    // The queue already holds this object when it is destroyed. Waking must notice that and pass
    // over the entry without calling into freed memory.
    DestroyObjectNoChecks(gone);
    queue.AwakeByInstanceId(1);
    EXPECT_EQ(AwakeOrder(), std::vector<std::string>({"manager:1"}));
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
}

TEST_F(LoadAwakeQueueTest, RegisterInstanceIdsMakesUnregisteredObjectsVisible)
{
    void* memory = AllocateWithLabel(sizeof(AwakeProbe), 16, 40, 0, __FILE__, __LINE__);
    AwakeProbe* probe = new (memory) AwakeProbe(40, 28, "loaded");
    // The ID is set by hand and AllocateInstanceId is skipped, which leaves the object unknown to
    // lookup, as the check before RegisterInstanceIds confirms.
    probe->SetInstanceID(424242);
    probe->StampClassId();
    LoadAwakeQueue queue(79);
    queue.Add(probe);
    EXPECT_EQ(FindObjectByInstanceId(424242), nullptr);
    queue.RegisterInstanceIds();
    EXPECT_EQ(FindObjectByInstanceId(424242), probe);
    Track(probe);
    queue.AwakeByInstanceId(3);
    EXPECT_EQ(AwakeOrder(), std::vector<std::string>({"loaded:3"}));
}
}
