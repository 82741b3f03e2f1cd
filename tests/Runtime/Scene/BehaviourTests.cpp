#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/TypeTree.h"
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

// The stored form: the component part, the switch as one "UInt8" byte with meta flags 0x101,
// then the alignment to 4 bytes (flagged on the switch).
TEST_F(BehaviourTest, TypeTreeStoresTheSwitchAsOneUInt8Byte)
{
    TestBehaviour* behaviour = NewBehaviour("typed");
    TypeTreeNode root;
    GenerateTypeTree(*behaviour, root, 0);
    const TypeTreeNode* enabled = root.FindChildByPath("m_Enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->m_Type, "UInt8");
    EXPECT_EQ(enabled->m_ByteSize, 1);
    EXPECT_EQ(enabled->m_MetaFlag & 0x101u, 0x101u);
    EXPECT_NE(enabled->m_MetaFlag & kMetaFlagAlignBytes, 0u) << "aligned after the byte";
    ASSERT_GE(root.m_Children.size(), 2u);
    EXPECT_EQ(root.m_Children.front().m_Name, "m_GameObject");
    EXPECT_EQ(std::next(root.m_Children.begin())->m_Name, "m_Enabled");
}

// Classes registered without code of their own are built on the type of their nearest base
// that has code, so a class test that passes lets the object be used as that base.
TEST_F(BehaviourTest, PlaceholderClassesAreBuiltOnTheirBaseWithCode)
{
    struct Case
    {
        int classId;
        int baseClassId;
    };
    const Case cases[] = {{108, Behaviour::kClassId}, {223, Behaviour::kClassId}, {81, Behaviour::kClassId},
                          {224, Transform::kClassId}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classId);
        Object* object = Make(c.classId);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), c.classId);
        EXPECT_TRUE(IsDerivedFrom(object->GetClassID(), c.baseClassId));
        if (c.baseClassId == Behaviour::kClassId)
        {
            Behaviour* behaviour = dynamic_cast<Behaviour*>(object);
            ASSERT_NE(behaviour, nullptr);
            EXPECT_FALSE(behaviour->IsAddedToManager());
        }
        else
        {
            EXPECT_NE(dynamic_cast<Transform*>(object), nullptr);
        }
    }
}

TEST_F(BehaviourTest, PlaceholderBehaviourOnAGameObjectTakesTheEnabledSwitch)
{
    GameObject* gameObject = NewGameObject("Lit");
    std::string error;
    Component* light = AddComponentToGameObject(*gameObject, 108, nullptr, &error);
    ASSERT_NE(light, nullptr) << error;
    Behaviour* behaviour = dynamic_cast<Behaviour*>(light);
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetEnabled(false);
    EXPECT_FALSE(behaviour->GetEnabled());
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->GetEnabled());
}

namespace
{
int32_t TestScriptOrderOf(Object* object)
{
    return object && object->GetClassID() == TestScript::kClassId ? static_cast<TestScript*>(object)->order : 0;
}
}

TEST_F(BehaviourTest, ActivationWakesScriptsInExecutionOrder)
{
    GameObject* parent = NewGameObject("Parent");
    const int32_t orders[] = {0, -100, 5, 5};
    for (int i = 0; i < 4; ++i)
    {
        GameObject* child = NewGameObject("Child", GetTransformOf(parent));
        TestScript* script = Add<TestScript>(*child);
        ASSERT_NE(script, nullptr);
        script->order = orders[i];
        script->tag = i + 1;
    }
    parent->Deactivate(0);
    LoadAwakeQueue::SetScriptExecutionOrderFunction(TestScriptOrderOf);
    CallLog().clear();
    parent->Activate();
    LoadAwakeQueue::SetScriptExecutionOrderFunction(nullptr);
    // Later children's scripts have lower identifiers; equal orders wake the higher one first.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"W:2", "W:1", "W:3", "W:4"}));
}
