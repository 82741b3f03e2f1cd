#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
class BehaviourTest : public SceneTest
{
protected:
    // A behaviour on a game object of its own (one per game object), under parent when given.
    TestBehaviour* NewBehaviour(const std::string& label, int order = 0, Transform* parent = nullptr)
    {
        // The order is set before the behaviour joins: it is added, disabled, then enabled again.
        TestBehaviour* behaviour = Add<TestBehaviour>(*NewGameObject(label, parent));
        behaviour->SetEnabled(false);
        behaviour->label = label;
        behaviour->order = order;
        behaviour->SetEnabled(true);
        return behaviour;
    }
};
}

TEST_F(BehaviourTest, PhasesRunInExecutionOrderThenEnableOrder)
{
    NewBehaviour("late5", 5);
    NewBehaviour("zeroA", 0);
    NewBehaviour("early", -10);
    NewBehaviour("zeroB", 0);

    GetFixedBehaviourManager().Tick();
    GetBehaviourManager().Tick();
    GetLateBehaviourManager().Tick();
    const std::vector<std::string> expected = {"F:early", "F:zeroA", "F:zeroB", "F:late5", "U:early", "U:zeroA",
                                               "U:zeroB", "U:late5", "L:early", "L:zeroA", "L:zeroB", "L:late5"};
    EXPECT_EQ(CallLog(), expected);
    GetUpdateManager().Tick();
}

TEST_F(BehaviourTest, ChangesDuringATickFollowTheListingRules)
{
    TestBehaviour* a = NewBehaviour("a");
    TestBehaviour* b = NewBehaviour("b");
    TestBehaviour* c = NewBehaviour("c");
    TestBehaviour* d = NewBehaviour("d");
    d->SetEnabled(false);

    // a disables itself, b enables d, c is destroyed by b before its turn.
    a->onUpdate = [](TestBehaviour& self) { self.SetEnabled(false); };
    const int32_t cId = c->GetInstanceID();
    b->onUpdate = [d, cId](TestBehaviour&) {
        d->SetEnabled(true);
        DestroyObjectImmediately(FindObjectByInstanceId(cId));
    };
    GetBehaviourManager().Tick();
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"U:a", "U:b"}));

    CallLog().clear();
    b->onUpdate = nullptr;
    GetBehaviourManager().Tick();
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"U:b", "U:d"}));

    // Re-enabled, a runs after the others of its order value.
    CallLog().clear();
    a->onUpdate = nullptr;
    a->SetEnabled(true);
    GetBehaviourManager().Tick();
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"U:b", "U:d", "U:a"}));

    // Setting the current value again does not reorder.
    CallLog().clear();
    b->SetEnabled(true);
    GetBehaviourManager().Tick();
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"U:b", "U:d", "U:a"}));
}

TEST_F(BehaviourTest, ListedExactlyWhileEnabledAndActiveInHierarchy)
{
    GameObject* parent = NewGameObject("Parent");
    TestBehaviour* behaviour = NewBehaviour("b", 0, GetTransformOf(parent));
    EXPECT_TRUE(behaviour->IsAddedToManager());

    parent->Deactivate(0);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());
    GetBehaviourManager().Tick();
    EXPECT_TRUE(CallLog().empty());

    parent->Activate();
    EXPECT_TRUE(behaviour->IsAddedToManager());
    GetBehaviourManager().Tick();
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"U:b"}));
}

TEST_F(BehaviourTest, EnabledSwitchRoundTripsThroughTheStoredRecord)
{
    TestBehaviour* behaviour = NewBehaviour("b");
    behaviour->SetEnabled(false);
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    behaviour->VirtualWrite(write);
    write.GetWriter().Finish();
    // Component part (8 bytes), the one-byte switch, padding to 4.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[8], 0);
}
